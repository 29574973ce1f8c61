/*
 * Builds dialog windows from templates, gives them dialog keyboard behaviour, and lets CDialog run
 * them modelessly or modally. CreateDialogFromTemplate turns dialog units into pixels through
 * ToPixelsX and ToPixelsY, which both rely on MulDiv. It creates the frame hidden, adds each
 * control, and sends WM_INITDIALOG before anything is shown. For any window inside the dialog,
 * IsDialogMessage turns Enter, Esc and Tab into OK, Cancel and a focus move. CDialog::DoModal
 * disables the owner, creates the dialog and runs RunModalLoop until EndDialog or the loss of the
 * window ends it. It then re-enables the owner and restores the earlier focus.
 */
#include "platform/dialog.h"

#include <cstdlib>

#include "platform/controls.h"
#include "platform/data_exchange.h"
#include "platform/resource.h"

namespace {

// MulDiv rounds half away from zero: 5 horizontal units give 30 / 4 = 7.5, so 8 pixels, and 3
// vertical units give 39 / 8 = 4.875, so 5 pixels.
int ToPixelsX(int units) { return MulDiv(units, kDialogBaseUnitX, 4); }
int ToPixelsY(int units) { return MulDiv(units, kDialogBaseUnitY, 8); }

// Width and height are rounded on their own and added to the rounded corner. An item at x 5 with
// cx 5 spans 8 to 16, not 8 to ToPixelsX(10) = 15, so items of one size in units get one size in
// pixels.
RECT ItemRect(const DialogItemTemplate& item) {
  RECT rect;
  rect.left = ToPixelsX(item.x);
  rect.top = ToPixelsY(item.y);
  rect.right = rect.left + ToPixelsX(item.cx);
  rect.bottom = rect.top + ToPixelsY(item.cy);
  return rect;
}

bool IsTabStop(HWND hwnd) {
  return (GetWindowStyle(hwnd) & WS_TABSTOP) != 0 && AcceptsInput(hwnd);
}

// Checks only the WS_TABSTOP style and the enabled state, and returns the first such child in
// sibling order, or null.
HWND FirstTabStop(HWND dialog) {
  for (HWND h = GetWindow(dialog, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if ((GetWindowStyle(h) & WS_TABSTOP) != 0 && IsWindowEnabled(h)) return h;
  }
  return nullptr;
}

// The next tab stop after the focus, wrapping around.
void MoveFocusToNextTabStop(HWND dialog) {
  HWND focus = GetFocus();
  // Focus outside the dialog counts as no focus, so the search starts at the first child rather
  // than after the focused window.
  HWND start = focus != nullptr && IsChild(dialog, focus) ? focus : nullptr;
  HWND h = start != nullptr ? GetWindow(start, GW_HWNDNEXT) : GetWindow(dialog, GW_CHILD);
  // The first pass runs from after the focus to the last child. The second runs from the first
  // child round to the focus itself and stops there, so a single tab stop that already has the
  // focus keeps it.
  for (int wrapped = 0; wrapped < 2; ++wrapped) {
    for (; h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
      if (h == start) return;
      if (IsTabStop(h)) {
        SetFocus(h);
        return;
      }
    }
    h = GetWindow(dialog, GW_CHILD);
  }
}

// Enter and Esc act like clicks on the OK and Cancel buttons, which a disabled
// button refuses.
void PressDialogButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button != nullptr && !IsWindowEnabled(button)) {
    MessageBeep(MB_OK);
    return;
  }
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
              reinterpret_cast<LPARAM>(button));
}

}  // namespace

// Rounds by comparing twice the remainder with the divisor. For -5 x 6 / 4: the product is -30,
// the truncated quotient -7 and the remainder -2; 4 >= 4 and the signs differ, so the result is
// -8.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  long long quotient = product / denominator;
  const long long remainder = product % denominator;
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(denominator))) {
    quotient += (product < 0) != (denominator < 0) ? -1 : 1;
  }
  return static_cast<int>(quotient);
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!IsWindow(dialog) || rect == nullptr) return FALSE;
  rect->left = ToPixelsX(rect->left);
  rect->right = ToPixelsX(rect->right);
  rect->top = ToPixelsY(rect->top);
  rect->bottom = ToPixelsY(rect->bottom);
  return TRUE;
}

HWND CreateDialogFromTemplate(const DialogTemplate& dialogTemplate, HWND owner, WindowProc proc,
                              bool show) {
  if (owner != nullptr && !IsWindow(owner)) return nullptr;
  // Without WS_VISIBLE the frame stays hidden while the controls are added and WM_INITDIALOG runs;
  // only the show argument decides whether it appears.
  const DWORD style = dialogTemplate.style & ~WS_VISIBLE;

  POINT position{ToPixelsX(dialogTemplate.x), ToPixelsY(dialogTemplate.y)};
  if (owner != nullptr) ClientToScreen(owner, &position);
  RECT rect{0, 0, ToPixelsX(dialogTemplate.cx), ToPixelsY(dialogTemplate.cy)};
  AdjustWindowRect(&rect, style, FALSE);

  WindowDesc desc;
  desc.proc = std::move(proc);
  desc.owner = owner;
  desc.style = style;
  desc.text = dialogTemplate.title != nullptr ? dialogTemplate.title : "";
  desc.rect = RECT{position.x, position.y, position.x + (rect.right - rect.left),
                   position.y + (rect.bottom - rect.top)};
  desc.className = "Dialog";
  HWND dialog = CreatePlatformWindow(std::move(desc));
  if (dialog == nullptr) return nullptr;

  // Controls are always made visible, whatever their template style. One failed control destroys
  // the whole dialog and yields null.
  for (const DialogItemTemplate& item : dialogTemplate.items) {
    if (CreateControl(item.kind, dialog, item.id, item.style | WS_VISIBLE, item.text,
                      ItemRect(item)) == nullptr) {
      DestroyWindow(dialog);
      return nullptr;
    }
  }

  HWND first = FirstTabStop(dialog);
  const LRESULT focusDefault =
      SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
  // The WM_INITDIALOG handler may destroy the dialog, so the handle is checked again before use,
  // and once more after showing.
  if (!IsWindow(dialog)) return nullptr;
  if (focusDefault != 0 && first != nullptr && IsWindow(first)) SetFocus(first);
  if (show) ShowWindow(dialog, SW_SHOWNORMAL);
  return IsWindow(dialog) ? dialog : nullptr;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr || !IsWindow(dialog)) return FALSE;
  // Messages for windows outside the dialog return FALSE for the caller to dispatch. Every other
  // message returns TRUE, whether it was consumed or dispatched here.
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  // Only plain key presses navigate. With Alt down a key arrives as
  // WM_SYSKEYDOWN (Alt+Enter is a command of its own, not OK) and goes to the
  // control like any other key, as do the keys not named here (arrows, Delete).
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN:
        PressDialogButton(dialog, IDOK);
        return TRUE;
      case VK_ESCAPE:
        PressDialogButton(dialog, IDCANCEL);
        return TRUE;
      case VK_TAB:
        MoveFocusToNextTabStop(dialog);
        return TRUE;
      default:
        break;
    }
  }
  // Characters of the keys handled above come only from elsewhere; they are
  // swallowed too.
  if (msg->message == WM_CHAR &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB)) {
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CDialog

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (m_hWnd != nullptr) return FALSE;
  m_nIDTemplate = templateId;
  m_pParentWnd = parent;
  const DialogTemplate* dialogTemplate = AfxFindDialogTemplate(templateId);
  if (dialogTemplate == nullptr) return FALSE;
  // The owner is the top-level ancestor of the parent's window, not that window itself.
  HWND owner = parent != nullptr ? GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
  HWND hwnd = CreateDialogFromTemplate(*dialogTemplate, owner, MakeWindowProcedure(),
                                       (dialogTemplate->style & WS_VISIBLE) != 0);
  return hwnd != nullptr;
}

int CDialog::DoModal() {
  const DialogTemplate* dialogTemplate = AfxFindDialogTemplate(m_nIDTemplate);
  if (dialogTemplate == nullptr || m_hWnd != nullptr) return -1;

  CWnd* ownerWnd = GetSafeOwner(m_pParentWnd);
  HWND owner = ownerWnd != nullptr ? ownerWnd->m_hWnd : nullptr;
  // Where the person was working when the dialog opened: the keyboard goes
  // back there afterwards, not to whichever window owns the dialog.
  const HWND previousFocus = ::GetFocus();
  const HWND previousActive = ::GetActiveWindow();
  // True only when this call disables the owner. An owner that was already disabled, as by an
  // enclosing DoModal, stays disabled afterwards.
  const bool disabledOwner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabledOwner) ::EnableWindow(owner, FALSE);

  // Set before creation so that EndDialog called from OnInitDialog clears it in time. The check
  // after creation then skips both the responder and the loop.
  m_continueModal = true;
  m_modalResult = -1;
  HWND hwnd = CreateDialogFromTemplate(*dialogTemplate, owner, MakeWindowProcedure(), true);
  if (hwnd != nullptr && m_continueModal) {
    if (UserResponder* responder = GetUserResponder()) {
      responder->ModalDialogOpened(hwnd, m_nIDTemplate);
    }
    RunModalLoop();
  }
  m_continueModal = false;

  // The owner first, so that activation can go back to it.
  if (disabledOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (m_hWnd != nullptr) DestroyWindow();
  if (previousFocus != nullptr && AcceptsInput(previousFocus)) {
    ::SetFocus(previousFocus);
  } else if (previousActive != nullptr && AcceptsInput(previousActive)) {
    ::SetActiveWindow(previousActive);
  }
  return m_modalResult;
}

void CDialog::RunModalLoop() {
  while (m_continueModal && m_hWnd != nullptr) {
    MSG msg;
    const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) {
      // The queue is empty and nothing can arrive: nobody is there to answer.
      EndDialog(-1);
      break;
    }
    if (got == 0) {
      // The program is quitting: leave the quit message for the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      EndDialog(-1);
      break;
    }
    if (!IsDialogMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void CDialog::EndDialog(int result) {
  m_modalResult = result;
  m_continueModal = false;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When UpdateData(TRUE) fails, the dialog stays open and the modal loop goes on.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The return value reaches CreateDialogFromTemplate, where non-zero focuses the first tab stop.
// wParam, which is that tab stop, is not used.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The close box of a dialog is its Cancel button, and refused with a beep
  // like Esc while that button is disabled.
  if (message == WM_CLOSE) {
    // The Cancel command is posted, not sent, so it runs from the queue after WM_CLOSE has
    // returned. The disabled-button beep matches PressDialogButton.
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    if (cancel != nullptr && !::IsWindowEnabled(cancel)) {
      MessageBeep(MB_OK);
      return 0;
    }
    ::PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(cancel));
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

const MessageMap* CDialog::GetMessageMap() const {
  static const MessageMap& map = KeepMessageMap(new MessageMap(CWnd::GetMessageMap(), {
      MapMessage(WM_INITDIALOG, &CDialog::HandleInitDialog),
      MapCommand(IDOK, &CDialog::OnOK),
      MapCommand(IDCANCEL, &CDialog::OnCancel),
  }));
  return &map;
}
