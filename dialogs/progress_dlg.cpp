/*
 * Implements the progress dialog and its percent figure. Create disables the owner, and
 * DestroyWindow (also reached from the destructor and from Close) enables it again; in between,
 * the dialog records whether the user cancelled. Range and step are kept in members, so they can
 * be set before the window exists, and reach the bar in OnInitDialog and SetRange. SetPos and
 * IsCancelled both pump the thread's messages first, which is how a long loop on this thread keeps
 * the dialog painted and hears Cancel. The three progress messages reach the same operations
 * through the message map.
 */
#include "dialogs/progress_dlg.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/progress.h"
#include "platform/data_exchange.h"
#include "platform/resource.h"
#include "resources/resource_ids.h"

std::string ProgressPercentText(int position, int low, int high) {
  // 64-bit: the same quotient as 32-bit arithmetic wherever that does not
  // overflow, and no overflow elsewhere.
  const long long span = static_cast<long long>(high) - low;
  long long percent;
  if (span == 0) {
    // An empty range has no divisor: with low = high = 5, position 5 gives 100 and position 4
    // gives 0.
    percent = position >= high ? 100 : 0;
  } else {
    percent = (static_cast<long long>(position) - low) * 100 / span;
  }
  // Position 150 in 0..100 gives 150, which shows as 50. Exactly 100 is kept, so the end of the
  // range shows 100% and not 0%.
  if (percent != 100) percent %= 100;
  char text[16];
  std::snprintf(text, sizeof text, "%d%c", static_cast<int>(percent), '%');
  return text;
}

CProgressDlg::CProgressDlg(UINT titleId)
    : m_titleId(titleId != 0 ? titleId : IDS_PROGRESS_TITLE) {}

CProgressDlg::~CProgressDlg() {
  // Inside this destructor the call reaches CProgressDlg::DestroyWindow, so the owner is enabled
  // again even when Close was never called.
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CProgressDlg::Create(CWnd* parent) {
  CWnd* owner = GetSafeOwner(parent);
  m_owner = owner != nullptr ? owner->m_hWnd : nullptr;
  m_ownerDisabled = FALSE;
  if (m_owner != nullptr && ::IsWindowEnabled(m_owner)) {
    ::EnableWindow(m_owner, FALSE);
    m_ownerDisabled = TRUE;
  }
  // When Create fails, the owner is put back as it was found.
  if (!CDialog::Create(IDD_PROGRESS, parent)) {
    if (m_ownerDisabled) ::EnableWindow(m_owner, TRUE);
    m_ownerDisabled = FALSE;
    return FALSE;
  }
  return TRUE;
}

BOOL CProgressDlg::DestroyWindow() {
  // The owner first: it is where activation goes when this window has gone.
  if (m_ownerDisabled && ::IsWindow(m_owner)) ::EnableWindow(m_owner, TRUE);
  m_ownerDisabled = FALSE;
  return CDialog::DestroyWindow();
}

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_BAR, m_bar);
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // m_low and m_high may have been set before the window existed; here the bar receives them.
  m_bar.SetRange(static_cast<short>(m_low), static_cast<short>(m_high));
  m_bar.SetStep(m_stepSize);
  m_bar.SetPos(m_low);
  const std::string title = AfxLoadString(m_titleId);
  SetWindowText(title.c_str());
  return TRUE;
}

void CProgressDlg::SetStatusText(const char* text) { SetDlgItemText(IDC_PROGRESS_STATUS, text); }

void CProgressDlg::SetRange(int low, int high) {
  m_low = low;
  m_high = high;
  m_bar.SetRange(static_cast<short>(low), static_cast<short>(high));
}

int CProgressDlg::SetPos(int position) {
  // Pumping first lets a waiting Cancel click or repaint be handled before the bar moves.
  ProcessMessages();
  const int previous = m_bar.SetPos(position);
  ShowPercent(position);
  return previous;
}

int CProgressDlg::GetPos() const { return m_bar.GetPos(); }

void CProgressDlg::FillToEnd() { SetPos(m_high); }

void CProgressDlg::ProcessMessages() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program's own loop must still see it; stop taking messages.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // The dialog's own keyboard handling takes keys such as Esc, which end in OnCancel.
    if (!IsDialogMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
}

BOOL CProgressDlg::IsCancelled() {
  ProcessMessages();
  return m_cancelled;
}

void CProgressDlg::OnOK() {}

void CProgressDlg::OnCancel() {
  m_cancelled = TRUE;
  const std::string closing = AfxLoadString(IDS_CLOSING);
  SetStatusText(closing.c_str());
}

void CProgressDlg::ShowPercent(int position) {
  HWND percentLine = ::GetDlgItem(m_hWnd, IDC_PROGRESS_PERCENT);
  if (percentLine == nullptr) return;
  const std::string text = ProgressPercentText(position, m_low, m_high);
  // Setting the same text again would only make the line flicker.
  if (GetWindowTextString(percentLine) != text) ::SetWindowText(percentLine, text.c_str());
}

LRESULT CProgressDlg::OnGetPos(WPARAM, LPARAM) { return GetPos(); }

LRESULT CProgressDlg::OnSetPos(WPARAM wParam, LPARAM) {
  // wParam carries a signed 32-bit position.
  const int requested = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  // Requests past the end of the range are clamped: 250 with a high end of 100 sets 100. Values
  // below the low end pass through unchanged.
  return SetPos(requested < m_high ? requested : m_high);
}

LRESULT CProgressDlg::OnCheckCancel(WPARAM, LPARAM) { return IsCancelled() ? 1 : 0; }

const MessageMap* CProgressDlg::GetMessageMap() const {
  // Built once, on the first call, and chained to the base map.
  static const MessageMap& map = KeepMessageMap(new MessageMap(CDialog::GetMessageMap(), {
      MapMessage(WM_PROGRESS_GETPOS, &CProgressDlg::OnGetPos),
      MapMessage(WM_PROGRESS_SETPOS, &CProgressDlg::OnSetPos),
      MapMessage(WM_PROGRESS_CHECKCANCEL, &CProgressDlg::OnCheckCancel),
  }));
  return &map;
}
