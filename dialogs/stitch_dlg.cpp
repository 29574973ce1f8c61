/*
 * Runs the Panorama dialog: a cell grid of images, a stitch button, and an options panel below a
 * separator that folds away. OnInitDialog records each laid-out control's rectangle at template
 * size, along with the full and folded window rectangles. OnSettings, OnSizing and OnSize keep the
 * window at least that size, and LayoutControls moves the controls by the difference. OnOK copies
 * the grid's cells into a CStitchGrid, locks the controls and the owner, runs the stitch and
 * restores them. Destroying the window, by DestroyWindow or together with its owner, ends in
 * Forget, which clears the application's pointer and deletes the object.
 */
#include "dialogs/stitch_dlg.h"

#include <cstring>
#include <new>
#include <string>

#include "dialogs/properties_dlg.h"
#include "dialogs/stitch_button.h"
#include "engine/stitch_grid.h"
#include "host/stitch_app.h"
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/data_exchange.h"
#include "platform/exception.h"
#include "platform/resource.h"
#include "resources/resource_ids.h"

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// The controls the layout moves, in the order it moves them.
constexpr std::uint32_t kLayoutIds[] = {
    IDC_CELL_GRID, IDC_SETTINGS, IDOK, IDCANCEL, IDC_SEPARATOR,
    IDC_STITCH_OPTIONS, IDC_BALANCE, IDC_STITCH_FIRST_LABEL, IDC_STITCH_FIRST_LINE,
    IDC_ROWS_FIRST, IDC_COLUMNS_FIRST, IDC_CELL_OPTIONS, IDC_NO_GAPS,
    IDC_CELL_SIZE_LABEL, IDC_CELL_SIZE_LINE, IDC_SMALL_CELLS, IDC_LARGE_CELLS,
};

// The option controls that fold away with the panel (not the lines).
constexpr int kOptionIds[] = {
    IDC_STITCH_FIRST_LABEL, IDC_ROWS_FIRST, IDC_COLUMNS_FIRST, IDC_STITCH_OPTIONS,
    IDC_BALANCE, IDC_CELL_OPTIONS, IDC_NO_GAPS, IDC_CELL_SIZE_LABEL,
    IDC_LARGE_CELLS, IDC_SMALL_CELLS,
};

constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr UINT kSizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// Sides are WM_SIZING edge codes. Any other value, such as the -1 passed from OnSize, counts as
// the right or bottom edge.
bool DragsLeftEdge(int side) {
  return side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT;
}
bool DragsTopEdge(int side) {
  return side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT;
}

// A box of the dialog's with the component's caption.
void ShowBox(HWND owner, const std::string& text, UINT type) {
  const std::string caption = AfxLoadString(IDS_CAPTION);
  ::MessageBox(owner, text.c_str(), caption.c_str(), type);
}

}  // namespace

CStitchDlg::CStitchDlg(CWnd* parent) : CDialog(IDD_PANORAMA, parent) {}

CStitchDlg::~CStitchDlg() { delete[] m_layoutRects; }

void CStitchDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_CELL_GRID, m_grid);
}

const MessageMap* CStitchDlg::GetMessageMap() const {
  static const MessageMap& map = KeepMessageMap(new MessageMap(CDialog::GetMessageMap(), {
      MapCommand(IDC_SETTINGS, &CStitchDlg::OnSettings),
      MapCommand(IDC_NO_GAPS, &CStitchDlg::OnNoGaps),
      MapMessage(WM_SHOW_GRID_MESSAGE, &CStitchDlg::OnShowMessage),
      MapMessage(WM_SIZING, &CStitchDlg::OnSizing),
      MapMessage(WM_SIZE, &CStitchDlg::OnSize),
      MapCommand(IDC_SMALL_CELLS, &CStitchDlg::OnCellSize),
      MapCommand(IDC_LARGE_CELLS, &CStitchDlg::OnCellSize),
  }));
  return &map;
}

// ---------------------------------------------------------------------------
// Opening

BOOL CStitchDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  // The icon is the component's own, whatever resource module is in front.
  auto* icon = static_cast<HICON>(LoadImage(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_PANORAMA),
                                            IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  // Rectangles are taken in client coordinates while the window is still at template size; they
  // are the reference positions that LayoutControls offsets.
  m_layoutCount = 0;
  std::memset(m_layoutIds, 0, sizeof m_layoutIds);
  for (std::uint32_t id : kLayoutIds) m_layoutIds[m_layoutCount++] = id;
  // Deleting first keeps a repeated initialisation from leaking the old array.
  delete[] m_layoutRects;
  m_layoutRects = new RECT[m_layoutCount];
  for (std::uint32_t k = 0; k < m_layoutCount; ++k) {
    RECT& rect = m_layoutRects[k];
    rect = RECT{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, static_cast<int>(m_layoutIds[k])), &rect);
    ScreenToClient(&rect);
  }

  m_grid.RegisterDropTarget();

  // The collapsed window ends at the separator.
  GetWindowRect(&m_rcFull);
  m_rcCollapsed = m_rcFull;
  RECT separator{};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SEPARATOR), &separator);
  ScreenToClient(&separator);
  // The height is the frame top and bottom, the caption and the separator's top. With a separator
  // top of 300, a frame of 3 and a caption of 19, the folded window is 325 high, and its client
  // area ends where the separator begins.
  m_rcCollapsed.bottom = m_rcCollapsed.top + 2 * GetSystemMetrics(SM_CYDLGFRAME) +
                         GetSystemMetrics(SM_CYCAPTION) + separator.top;

  m_collapsed = false;
  // With m_collapsed false, OnSettings folds the panel, so the dialog opens folded with its
  // options disabled.
  OnSettings();

  CheckRadioButton(IDC_ROWS_FIRST, IDC_COLUMNS_FIRST, IDC_COLUMNS_FIRST);
  CheckDlgButton(IDC_BALANCE, BST_CHECKED);
  CheckDlgButton(IDC_NO_GAPS, BST_UNCHECKED);
  CheckRadioButton(IDC_SMALL_CELLS, IDC_LARGE_CELLS, IDC_SMALL_CELLS);
  // A 4 by 4 grid with gaps and small cells, matching the boxes just checked.
  m_grid.SetGridSize(4, 4, false, false);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The options panel and the layout

void CStitchDlg::EnableOptions(bool enable) {
  for (int id : kOptionIds) ::EnableWindow(::GetDlgItem(m_hWnd, id), enable ? TRUE : FALSE);
}

void CStitchDlg::OnSettings() {
  // The state before the toggle decides the direction; m_collapsed flips only after the options
  // have been enabled or disabled.
  const bool unfolding = m_collapsed;
  WINDOWPLACEMENT placement;
  GetWindowPlacement(m_hWnd, &placement);
  RECT window{};
  GetWindowRect(&window);
  EnableOptions(unfolding);
  m_collapsed = !m_collapsed;
  const std::string text = AfxLoadString(m_collapsed ? IDS_SETTINGS_FOLDED : IDS_SETTINGS_UNFOLDED);
  SetDlgItemText(IDC_SETTINGS, text.c_str());
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_SETTINGS));
  if (placement.showCmd == SW_SHOWMAXIMIZED) {
    // A maximized window keeps its size; the panel only shows or hides.
    LayoutControls();
    return;
  }
  // A full height of 500 and a folded height of 325 give a panel of 175, so a 600-high window
  // folds to 425. The resize arrives as WM_SIZE, whose handler lays the controls out.
  const LONG panel = Height(m_rcFull) - Height(m_rcCollapsed);
  const LONG height = Height(window) + (unfolding ? panel : -panel);
  SetWindowPos(nullptr, 0, 0, Width(window), height, kSizeOnly);
}

// The minimum width is always the full width; the minimum height is the folded or the full height.
// The dragged edge is the one moved, so the opposite edge stays put. Returns whether the rectangle
// changed.
bool CStitchDlg::EnforceMinSize(int side, RECT* rect) const {
  const RECT before = *rect;
  const LONG minWidth = Width(m_rcFull);
  if (Width(*rect) < minWidth) {
    if (DragsLeftEdge(side)) {
      rect->left = rect->right - minWidth;
    } else {
      rect->right = rect->left + minWidth;
    }
  }
  const LONG minHeight = m_collapsed ? Height(m_rcCollapsed) : Height(m_rcFull);
  if (Height(*rect) < minHeight) {
    if (DragsTopEdge(side)) {
      rect->top = rect->bottom - minHeight;
    } else {
      rect->bottom = rect->top + minHeight;
    }
  }
  return !EqualRect(rect, &before);
}

LRESULT CStitchDlg::OnSizing(WPARAM wParam, LPARAM lParam) {
  // The default handling runs first, so the minimum applies to its final rectangle.
  CDialog::DefWindowProc(WM_SIZING, wParam, lParam);
  auto* rect = reinterpret_cast<RECT*>(lParam);
  if (rect != nullptr) EnforceMinSize(static_cast<int>(wParam), rect);
  return TRUE;
}

LRESULT CStitchDlg::OnSize(WPARAM wParam, LPARAM lParam) {
  CDialog::DefWindowProc(WM_SIZE, wParam, lParam);
  RECT window{};
  GetWindowRect(&window);
  // Catches sizes reached without a drag. The resize causes another WM_SIZE, which then finds
  // nothing to change.
  if (EnforceMinSize(-1, &window)) {
    SetWindowPos(nullptr, 0, 0, Width(window), Height(window), kSizeOnly);
  }
  LayoutControls();
  return 0;
}

void CStitchDlg::LayoutControls() {
  // This is null before OnInitDialog has recorded the rectangles and after Forget.
  if (m_layoutRects == nullptr) return;
  RECT window{};
  GetWindowRect(&window);
  // Offsets are taken from the reference size. A 700-wide window against a 600-wide template gives
  // dx = 100: the grid widens by 100, OK and Cancel move right by 100, and the options move by 50.
  // Folded at its minimum height, dy is 0, which leaves the controls below the separator outside
  // the client area.
  const LONG dx = Width(window) - Width(m_rcFull);
  const LONG dy = Height(window) - (m_collapsed ? Height(m_rcCollapsed) : Height(m_rcFull));
  for (std::uint32_t k = 0; k < m_layoutCount; ++k) {
    const int id = static_cast<int>(m_layoutIds[k]);
    const RECT& r = m_layoutRects[k];
    HWND control = ::GetDlgItem(m_hWnd, id);
    switch (id) {
      case IDC_CELL_GRID:
        ::SetWindowPos(control, nullptr, 0, 0, Width(r) + dx, Height(r) + dy, kSizeOnly);
        break;
      case IDC_SEPARATOR:
        ::SetWindowPos(control, nullptr, r.left, r.top + dy, Width(r) + dx, Height(r),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      case IDC_SETTINGS:
        ::SetWindowPos(control, nullptr, r.left, r.top + dy, 0, 0, kMoveOnly);
        ::InvalidateRect(control, nullptr, TRUE);
        break;
      case IDOK:
      case IDCANCEL:
        ::SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0, kMoveOnly);
        ::InvalidateRect(control, nullptr, TRUE);
        break;
      default: {
        // The options panel stays centred below the grid. The frames and the
        // label leave their old place to be painted over.
        if (id == IDC_STITCH_OPTIONS || id == IDC_STITCH_FIRST_LABEL || id == IDC_CELL_OPTIONS) {
          RECT old{};
          ::GetWindowRect(control, &old);
          ScreenToClient(&old);
          InvalidateRect(m_hWnd, &old, TRUE);
        }
        ::SetWindowPos(control, nullptr, r.left + dx / 2, r.top + dy, 0, 0, kMoveOnly);
        break;
      }
    }
  }
  ::UpdateWindow(m_hWnd);
  for (std::uint32_t k = 0; k < m_layoutCount; ++k) {
    ::UpdateWindow(::GetDlgItem(m_hWnd, static_cast<int>(m_layoutIds[k])));
  }
}

bool CStitchDlg::NoGapsChecked() const { return IsDlgButtonChecked(IDC_NO_GAPS) == BST_CHECKED; }

bool CStitchDlg::LargeCellsChecked() const {
  return GetCheckedRadioButton(IDC_SMALL_CELLS, IDC_LARGE_CELLS) == IDC_LARGE_CELLS;
}

void CStitchDlg::OnNoGaps() {
  // Rebuilds the grid at its current size with the new gap setting.
  m_grid.SetGridSize(m_grid.columns, m_grid.rows, NoGapsChecked(), LargeCellsChecked());
}

void CStitchDlg::OnCellSize() {
  const bool large = LargeCellsChecked();
  // A click on the radio button that is already selected changes nothing, so the grid is left
  // alone.
  if (large == m_grid.largeCells) return;
  m_grid.SetGridSize(m_grid.columns, m_grid.rows, NoGapsChecked(), large);
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CStitchDlg::OnShowMessage(WPARAM wParam, LPARAM lParam) {
  std::string text;
  // wParam 0 carries a string id and 1 an errno value; any other wParam shows a box with empty
  // text.
  if (wParam == 0) {
    text = AfxLoadString(static_cast<UINT>(lParam));
  } else if (wParam == 1) {
    text = std::strerror(static_cast<int>(lParam));
  }
  ShowBox(m_hWnd, text, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

LRESULT CStitchDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The stitch button follows the host's main window, so that no stitch
  // starts while the host is busy with a modal window of its own; while this
  // dialog is disabled, it stays as the stitch left it.
  HWND parent = m_hWnd != nullptr ? ::GetWindowOwner(m_hWnd) : nullptr;
  HWND stitch = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDOK) : nullptr;
  // This runs for every message the dialog handles. While the dialog is enabled, the button copies
  // the owner's enabled state. While it is disabled, the button is forced to the opposite of
  // m_okLocked, so it stays disabled during OnOK's stitch.
  if (parent != nullptr && stitch != nullptr) {
    const bool buttonEnabled = ::IsWindowEnabled(stitch) != FALSE;
    if (::IsWindowEnabled(m_hWnd)) {
      const bool parentEnabled = ::IsWindowEnabled(parent) != FALSE;
      if (buttonEnabled != parentEnabled) ::EnableWindow(stitch, parentEnabled ? TRUE : FALSE);
    } else if (buttonEnabled == m_okLocked) {
      ::EnableWindow(stitch, m_okLocked ? FALSE : TRUE);
    }
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Stitching

void CStitchDlg::OnOK() {
  // A failed validation leaves the grid and the controls untouched.
  if (!UpdateData(TRUE)) return;

  CStitchGrid* grid = nullptr;
  try {
    grid = new CStitchGrid(m_grid.columns, m_grid.rows);
    for (std::uint32_t c = 0; c < m_grid.columns; ++c) {
      for (std::uint32_t r = 0; r < m_grid.rows; ++r) {
        // Items are stored row by row: with 4 columns, cell c = 1, r = 2 is item 9.
        grid->SetCell(reinterpret_cast<ImageRecord*>(
                          m_grid.GetItemData(static_cast<int>(m_grid.columns * r + c))),
                      c, r);
      }
    }
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    // A failure part way through frees the grid built so far; no control has been locked yet.
    delete grid;
    return;
  } catch (const std::bad_alloc&) {
    ReportMemoryException();
    delete grid;
    return;
  }

  HWND settings = ::GetDlgItem(m_hWnd, IDC_SETTINGS);
  HWND stitch = ::GetDlgItem(m_hWnd, IDOK);
  HWND close = ::GetDlgItem(m_hWnd, IDCANCEL);
  // The three states are saved so that each one is given back as it was found, not simply enabled.
  const BOOL settingsEnabled = ::IsWindowEnabled(settings);
  const BOOL stitchEnabled = ::IsWindowEnabled(stitch);
  const BOOL closeEnabled = ::IsWindowEnabled(close);
  ::EnableWindow(settings, FALSE);
  ::EnableWindow(stitch, FALSE);
  ::EnableWindow(close, FALSE);
  EnableOptions(false);
  m_okLocked = true;
  // The progress dialog disables the host's window, not this one; the
  // stitch reads the records' working copies throughout, so the cells must
  // not change meanwhile.
  const BOOL gridEnabled = m_grid.IsWindowEnabled();
  m_grid.EnableWindow(FALSE);

  const bool rowsFirst =
      GetCheckedRadioButton(IDC_ROWS_FIRST, IDC_COLUMNS_FIRST) == IDC_ROWS_FIRST;
  const bool balance = IsDlgButtonChecked(IDC_BALANCE) == BST_CHECKED;
  // Whether the panorama stays on the cylinder is the host's choice, not an
  // option of the dialog.
  const CylinderMode cylinderMode =
      TheStitchApp().m_extensions.cylindrical ? CylinderMode::kKeep : CylinderMode::kEachPhase;
  HWND parent = ::GetWindowOwner(m_hWnd);
  if (parent != nullptr) ::EnableWindow(parent, FALSE);

  const int result = RunStitchGuarded(*grid, rowsFirst, balance, cylinderMode, m_hWnd);
  m_lastResult = result;
  ++m_stitchCount;
  // The joins move into the member before the grid is deleted below.
  m_lastJoins.swap(grid->joins);

  ::EnableWindow(settings, settingsEnabled);
  ::EnableWindow(stitch, stitchEnabled);
  ::EnableWindow(close, closeEnabled);
  EnableOptions(true);
  // A stitch button that was disabled before the stitch stays locked, so DefWindowProc keeps it
  // disabled while the dialog is disabled.
  m_okLocked = stitchEnabled == FALSE;
  m_grid.EnableWindow(gridEnabled);
  delete grid;

  if (result == kRivozaDone) {
    CFinishDlg finish(nullptr);
    finish.DoModal();
    // The message is posted rather than sent, so the close is handled only after OnOK has
    // returned.
    if (finish.m_closePanorama) PostMessage(WM_CLOSE, 0, 0);
  } else {
    ShowStitchResult(result, m_hWnd);
  }
  // The owner is enabled again only after the result boxes, and only if it still exists.
  if (parent != nullptr && ::IsWindow(parent)) ::EnableWindow(parent, TRUE);
}

// ---------------------------------------------------------------------------
// Closing

void CStitchDlg::OnCancel() { DestroyWindow(); }

BOOL CStitchDlg::DestroyWindow() {
  // Set before the base call, so that PostNcDestroy, reached inside that call, leaves Forget to
  // this method; otherwise Forget would run twice.
  m_destroyingItself = true;
  const BOOL result = CDialog::DestroyWindow();
  // The object is gone after this call; only the local result may still be used.
  Forget();
  return result;
}

void CStitchDlg::PostNcDestroy() {
  // The window went without this object's DestroyWindow, with the window
  // that owns it: the object goes all the same.
  if (!m_destroyingItself) Forget();
}

void CStitchDlg::Forget() {
  delete[] m_layoutRects;
  // Nulled so that the destructor's delete[] does nothing and LayoutControls returns early.
  m_layoutRects = nullptr;
  CStitchApp& app = TheStitchApp();
  if (app.m_pDialog == this) app.m_pDialog = nullptr;
  // The object must come from new. Nothing may touch it after this line, which is why both callers
  // return straight away.
  delete this;
}
