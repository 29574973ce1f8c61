/*
 * Implements the cell grid on a list-view control. SetGridSize rebuilds one item per cell, links
 * each item to its fixed pool record and places it; the commands, keys and context menu then act
 * on the selected or focused cells through those records. RegisterDropTarget must run before
 * SetGridSize for items to get records, since without the pool every item's data is 0 and
 * GetRecord returns null. Custom draw paints each cell from its record and counts the thumbnails
 * made. The message map routes reflected notifications, menu commands, and the drag and paint
 * handlers of grid/cell_drag.cpp.
 */
#include "grid/cell_list_ctrl.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dialogs/properties_dlg.h"
#include "grid/cell_paint.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "resources/resource_ids.h"

namespace {

// Cell geometry of the two cell sizes, and of the gaps between cells.
constexpr int kSmallCellWidth = 80;
constexpr int kSmallCellHeight = 60;
constexpr int kLargeCellWidth = 160;
constexpr int kLargeCellHeight = 120;
constexpr int kGapX = 12;
constexpr int kGapY = 32;
constexpr int kMarginX = 16;
constexpr int kMarginY = 8;

// The popups of the cell menu: for a selection, and for a grid without one.
constexpr int kSelectionPopup = 0;
constexpr int kGridPopup = 1;

// GetAsyncKeyState sets the high bit while the key is down, which makes the returned short
// negative.
bool IsDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

// Moves a record's content into another record, which must be empty.
void MoveContent(ImageRecord& from, ImageRecord& to) {
  // Assign must come before Clear, since Clear empties the source that Assign reads.
  to.Assign(from);
  from.Clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Structure and cell geometry

CCellListCtrl::CCellListCtrl() = default;

CCellListCtrl::~CCellListCtrl() {
  delete cellImageList;
  cellImageList = nullptr;
  if (pool != nullptr) {
    for (std::uint32_t k = 0; k < poolSize; ++k) {
      pool[k]->Release();
      delete pool[k];
    }
    delete[] pool;
    pool = nullptr;
  }
}

bool CCellListCtrl::RegisterDropTarget() {
  // The pool's existence marks a registered target, so a second call changes nothing.
  if (pool != nullptr) return false;
  dropTarget.Register(this);
  poolSize = kCellPoolSize;
  pool = new ImageRecord*[kCellPoolSize];
  for (std::uint32_t k = 0; k < kCellPoolSize; ++k) pool[k] = new ImageRecord;
  return true;
}

void CCellListCtrl::SetGridSize(unsigned columnCount, unsigned rowCount, bool noGapsOption,
                                bool largeCellsOption) {
  // The pool holds a 4 x 4 grid; a larger grid would address records that
  // do not exist.
  columnCount = std::min<unsigned>(columnCount, kMaxGridColumns);
  rowCount = std::min<unsigned>(rowCount, kMaxGridRows);
  marginX = kMarginX;
  marginY = kMarginY;
  DeleteAllItems();
  ApplyCellOptions(noGapsOption, largeCellsOption);
  columns = columnCount;
  rows = rowCount;
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) {
      LVITEM item;
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      // Item index and pool index differ when columns < 4. With 3 columns, row 1 column 0 is item
      // 3 but pool entry 4, so a record keeps its row and column across grid sizes.
      item.iItem = static_cast<int>(r * columns + c);
      char empty[] = "";
      item.pszText = empty;
      item.iImage = I_IMAGENONE;
      // Without a pool the item data is 0, which GetRecord returns as null.
      item.lParam =
          pool != nullptr ? reinterpret_cast<LPARAM>(pool[r * kMaxGridColumns + c]) : 0;
      InsertItem(&item);
    }
  }
  // Positions are set only after all items exist, because PositionCells measures item 0 in the
  // no-gap layout.
  PositionCells();
}

void CCellListCtrl::ApplyCellOptions(bool noGapsOption, bool largeCellsOption) {
  noGaps = noGapsOption;
  largeCells = largeCellsOption;
  cellWidth = largeCells ? kLargeCellWidth : kSmallCellWidth;
  cellHeight = largeCells ? kLargeCellHeight : kSmallCellHeight;
  SetIconSpacing(cellWidth, cellHeight);
  gapX = noGaps ? 0 : kGapX;
  gapY = noGaps ? 0 : kGapY;

  // The image list holds no images: its image size is what gives every item
  // an icon area of the cell's size.
  auto list = std::make_unique<CImageList>();
  list->Create(cellWidth, cellHeight, ILC_COLOR24, 1, 1);
  // The control gets the new list before the old one is deleted, so it never holds a deleted list.
  SetImageList(list.get(), LVSIL_NORMAL);
  delete cellImageList;
  cellImageList = list.release();
}

void CCellListCtrl::PositionCells() {
  // With gaps the pitch is cell plus gap: for small cells, 80 + 12 = 92 across and 60 + 32 = 92
  // down.
  int pitchX = cellWidth + gapX;
  int pitchY = cellHeight + gapY;
  if (noGaps) {
    // Neighbours overlap by one pixel, so that their frames share a line.
    RECT bounds;
    if (!GetItemRect(0, &bounds, LVIR_BOUNDS)) return;
    // For example, item bounds 81 pixels wide give a pitch of 80.
    pitchX = bounds.right - bounds.left - 1;
    pitchY = bounds.bottom - bounds.top - 1;
  }
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) {
      // Small cells with gaps put r = 1, c = 2 at (16 + 2 x 92, 8 + 92) = (200, 100).
      const POINT at{marginX + static_cast<LONG>(c) * pitchX,
                     marginY + static_cast<LONG>(r) * pitchY};
      SetItemPosition(static_cast<int>(r * columns + c), at);
    }
  }
}

ImageRecord* CCellListCtrl::GetRecord(int item) const {
  // Indices outside the item range, including -1 from GetNextItem when nothing has focus, give
  // null instead of reading an item.
  if (item < 0 || item >= GetItemCount()) return nullptr;
  return reinterpret_cast<ImageRecord*>(GetItemData(item));
}

void CCellListCtrl::SetDropHighlight(int item) {
  // Repeated calls with the same item, as OnDragOver makes on every move, change no item state.
  if (item == dropHighlightItem) return;
  if (dropHighlightItem != -1) SetItemState(dropHighlightItem, 0, LVIS_DROPHILITED);
  if (item != -1) SetItemState(item, LVIS_DROPHILITED, LVIS_DROPHILITED);
  dropHighlightItem = item;
}

void CCellListCtrl::ClearStateOnAll(UINT state) {
  const int count = GetItemCount();
  for (int item = 0; item < count; ++item) {
    if (GetItemState(item, state) != 0) SetItemState(item, 0, state);
  }
}

void CCellListCtrl::PostGridMessage(UINT stringId) {
  ::PostMessage(::GetParent(m_hWnd), WM_SHOW_GRID_MESSAGE, 0, static_cast<LPARAM>(stringId));
}

// ---------------------------------------------------------------------------
// Commands

void CCellListCtrl::OnProperties() {
  // With no focused item, focused is -1 and GetRecord returns null, so the call only beeps.
  const int focused = GetNextItem(-1, LVNI_FOCUSED);
  const ImageRecord* record = GetRecord(focused);
  if (record == nullptr || !record->HasImage()) {
    MessageBeep(MB_OK);
    return;
  }
  CPropertiesDlg dialog(nullptr);
  dialog.m_location = record->path != nullptr ? record->path : "";
  dialog.m_size = FormatImageSize(record->image.width, record->image.height);
  dialog.m_angle = FormatAngleOfView(record->angleOfView);
  dialog.DoModal();
}

void CCellListCtrl::OnRemove() {
  const int count = GetItemCount();
  for (int item = 0; item < count; ++item) {
    if (GetItemState(item, LVIS_SELECTED) == 0) continue;
    if (ImageRecord* record = GetRecord(item)) record->Release();
    RedrawItems(item, item);
  }
  // The selection is cleared after the loop, so the loop's GetItemState checks still see which
  // cells were selected.
  ClearStateOnAll(LVIS_SELECTED);
}

void CCellListCtrl::OnAlign() {
  // Without a pool there is nothing to align, but the cells are still redrawn and deselected.
  if (pool != nullptr) {
    auto cell = [this](int row, int column) -> ImageRecord& {
      // Records are reached by pool position, so all 16 records take part, including those of
      // cells the current grid hides.
      return *pool[row * kMaxGridColumns + column];
    };
    // Three passes of neighbour moves over the whole pool, each shorter than
    // the one before: images slide left within their rows, then up within
    // their columns. A move only ever goes into an empty cell.
    for (int pass = 1; pass <= 3; ++pass) {
      // limit is 4, 3 and 2 in passes 1 to 3. For example, an image in column 3 of a row whose
      // columns 0 to 2 are empty moves to column 2, then 1, then 0.
      const int limit = 5 - pass;
      for (int c = 1; c < limit; ++c) {
        for (int r = 0; r < kMaxGridRows; ++r) {
          if (!cell(r, c - 1).HasImage()) MoveContent(cell(r, c), cell(r, c - 1));
        }
      }
      for (int r = 1; r < limit; ++r) {
        for (int c = 0; c < kMaxGridColumns; ++c) {
          if (!cell(r - 1, c).HasImage()) MoveContent(cell(r, c), cell(r - 1, c));
        }
      }
    }
  }
  RedrawItems(0, GetItemCount());
  ClearStateOnAll(LVIS_SELECTED);
}

void CCellListCtrl::OnBrowse() {
  const int focused = GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) return;
  const std::string filter = AfxLoadString(IDS_IMAGE_FILTER);
  CFileDialog dialog(TRUE, nullptr, nullptr,
                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
                     filter.c_str(), this);
  if (dialog.DoModal() != IDOK) return;
  // A path list of one entry: the path, its terminator and the empty name
  // that ends the list.
  std::string list = dialog.GetPathName();
  list.push_back('\0');
  list.push_back('\0');
  InsertFiles(focused, list.data());
}

void CCellListCtrl::OnSelectAll() { SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED); }

// ---------------------------------------------------------------------------
// Keyboard and context menu

void CCellListCtrl::OnKeyDown(NMHDR* header, LRESULT* result) {
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
  // Alt+Enter opens the properties, Delete removes, and Ctrl+A selects all. The menu key or
  // Shift+F10 opens the menu at the focused cell. Modifier keys are read at the moment the key is
  // handled.
  switch (key->wVKey) {
    case VK_RETURN:
      if (IsDown(VK_MENU)) OnProperties();
      break;
    case VK_DELETE:
      OnRemove();
      break;
    case 'A':
      if (IsDown(VK_CONTROL)) OnSelectAll();
      break;
    case VK_APPS:
      ShowCellMenuAtFocus();
      break;
    case VK_F10:
      if (IsDown(VK_SHIFT)) ShowCellMenuAtFocus();
      break;
    default:
      break;
  }
  *result = 0;
}

void CCellListCtrl::OnRightClick(NMHDR*, LRESULT* result) {
  POINT point;
  GetCursorPos(&point);
  // The menu opens at the cursor's screen position, while the cell it acts on is the focused one.
  ShowCellMenu(point);
  *result = 0;
}

void CCellListCtrl::ShowCellMenuAtFocus() {
  RECT icon;
  if (!GetItemRect(GetNextItem(-1, LVNI_FOCUSED), &icon, LVIR_ICON)) return;
  ClientToScreen(&icon);
  // The icon's centre is converted to screen coordinates, matching the screen point a right click
  // supplies.
  ShowCellMenu(POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2});
}

void CCellListCtrl::ShowCellMenu(POINT screenPoint) {
  const int focused = GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) return;
  CMenu menu;
  if (!menu.LoadMenu(IDR_CELL_MENU)) return;
  const UINT selected = GetSelectedCount();
  CMenu* popup = menu.GetSubMenu(selected > 0 ? kSelectionPopup : kGridPopup);
  if (popup == nullptr) return;
  if (selected > 0) {
    const ImageRecord* record = GetRecord(focused);
    // Properties is enabled only for a single selection whose focused cell holds an image, the one
    // case in which OnProperties shows a dialog.
    const bool one = selected == 1 && record != nullptr && record->HasImage();
    popup->EnableMenuItem(ID_CELL_PROPERTIES, MF_BYCOMMAND | (one ? MF_ENABLED : MF_GRAYED));
  }
  popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_LEFTALIGN, screenPoint.x, screenPoint.y, this);
}

// The control would otherwise act on timers of its own; the grid has none
// that do anything.
LRESULT CCellListCtrl::OnTimer(WPARAM, LPARAM) { return 0; }

// ---------------------------------------------------------------------------
// Custom draw

void CCellListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  // Asking for item notifications at the prepaint stage is what makes the control send
  // CDDS_ITEMPREPAINT for each cell.
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
    return;
  }
  if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
  const int item = static_cast<int>(draw->nmcd.dwItemSpec);
  ImageRecord* record = GetRecord(item);
  if (record == nullptr) return;
  // Cells without gaps touch each other and show no label; cells with gaps
  // show the file name below the frame. The control draws the label after
  // this handler. Only a changed text is set, so that painting does not
  // invalidate what it paints.
  const std::string label = noGaps ? std::string() : CellLabel(record->path);
  if (GetItemText(item, 0) != label) SetItemText(item, 0, label.c_str());
  RECT rect;
  if (!GetItemRect(item, &rect, noGaps ? LVIR_BOUNDS : LVIR_ICON)) return;
  // A cell counts as highlighted when it is selected or under the drop highlight, so both states
  // are drawn the same way.
  const bool highlighted = (draw->nmcd.uItemState & CDIS_SELECTED) != 0 ||
                           GetItemState(item, LVIS_SELECTED | LVIS_DROPHILITED) &
                               LVIS_DROPHILITED;
  const ThumbnailWork work =
      noGaps ? PaintCellWithoutGaps(*record, draw->nmcd.hdc, rect, highlighted)
             : PaintCellWithGaps(*record, draw->nmcd.hdc, rect, highlighted);
  // Only thumbnails made during this paint are counted, and only for items that fit the 16
  // counters.
  if (work == ThumbnailWork::kMadeAndDrawn && item < static_cast<int>(kCellPoolSize)) {
    ++thumbnailsMade[item];
  }
}

const MessageMap* CCellListCtrl::GetMessageMap() const {
  static const MessageMap& map = KeepMessageMap(new MessageMap(CListCtrl::GetMessageMap(), {
      MapNotifyReflect(LVN_KEYDOWN, &CCellListCtrl::OnKeyDown),
      MapNotifyReflect(NM_RCLICK, &CCellListCtrl::OnRightClick),
      MapNotifyReflect(NM_CUSTOMDRAW, &CCellListCtrl::OnCustomDraw),
      MapCommand(ID_CELL_PROPERTIES, &CCellListCtrl::OnProperties),
      MapCommand(ID_CELL_REMOVE, &CCellListCtrl::OnRemove),
      MapCommand(ID_CELL_ALIGN, &CCellListCtrl::OnAlign),
      MapCommand(ID_CELL_BROWSE, &CCellListCtrl::OnBrowse),
      MapCommand(ID_CELL_SELECT_ALL, &CCellListCtrl::OnSelectAll),
      MapMessage(WM_TIMER, &CCellListCtrl::OnTimer),
      MapNotifyReflect(LVN_BEGINDRAG, &CCellListCtrl::OnBeginDrag),
      MapMessage(WM_PAINT, &CCellListCtrl::OnPaint),
      MapMessage(WM_HSCROLL, &CCellListCtrl::OnHScroll),
      MapMessage(WM_VSCROLL, &CCellListCtrl::OnVScroll),
  }));
  return &map;
}

// ---------------------------------------------------------------------------
// Helpers

void GridSizeForCount(int count, unsigned* columnCount, unsigned* rowCount) {
  // The side of the smallest square that holds count images; for example, 5 gives 3.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  int c = 0;
  int r = 0;
  // More than 16 images use 4 rows and (count + 3) / 4 columns, clamped to 4: 20 images give 5
  // columns, so 4 x 4.
  if (side > kMaxGridColumns) {
    r = kMaxGridRows;
    c = (count + 3) / 4;
  } else {
    c = side;
    // Rows are count / side rounded up: 5 images give 3 columns and (3 + 5 - 1) / 3 = 2 rows; 0
    // images give a 0 x 0 grid.
    r = side > 0 ? (side + count - 1) / side : 0;
  }
  *columnCount = static_cast<unsigned>(std::clamp(c, 0, kMaxGridColumns));
  *rowCount = static_cast<unsigned>(std::clamp(r, 0, kMaxGridRows));
}

std::string CellLabel(const char* path) {
  if (path == nullptr) return std::string();
  const std::string text(path);
  // Only '/' separates parts: "dir/img.jpg" gives "img.jpg", and a path without '/' is returned
  // whole.
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}
