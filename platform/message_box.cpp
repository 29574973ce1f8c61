/*
 * Keeps one process-wide record that sends each message box to the installed UserResponder, or to
 * a fallback with the default behaviour, and logs every box and beep for tests to inspect.
 * MessageBox fills a MessageBoxInfo, disables the owner's top-level window, asks the responder,
 * forces the answer onto one of the box's buttons, re-enables the owner and appends the box to the
 * log. The AfxMessageBox forms add the main window and the application name, and exceptions are
 * routed into them from static initialisation on.
 */
#include "platform/message_box.h"

#include <algorithm>
#include <utility>

#include "platform/exception.h"
#include "platform/resource.h"
#include "platform/window.h"

namespace {

// Shared by every call here; fallback is a plain UserResponder, whose AnswerMessageBox returns the
// default button, and it is used whenever responder is null.
struct MessageBoxState {
  UserResponder fallback;
  UserResponder* responder = nullptr;
  std::vector<MessageBoxInfo> shown;
  std::vector<UINT> beeps;
};

MessageBoxState& State() {
  static MessageBoxState state;
  return state;
}

// Exceptions are reported in message boxes once this library is there.
int ReportInBox(const std::string& text, UINT type) { return AfxMessageBox(text.c_str(), type); }

// The comma expression runs SetExceptionReporter once during static initialisation, so linking
// this file is enough to install the reporter.
const bool kReporterInstalled = (SetExceptionReporter(&ReportInBox), true);

}  // namespace

std::vector<int> MessageBoxInfo::ButtonIds() const {
  switch (Buttons()) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxInfo::DefaultButtonId() const {
  const std::vector<int> ids = ButtonIds();
  // The MB_DEFBUTTONn bits give a zero-based index: MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103, index
  // 1, so IDNO; MB_YESNO | MB_DEFBUTTON3 gives index 2, past both buttons, so IDYES.
  const std::size_t index = (type & MB_DEFMASK) >> 8;
  return index < ids.size() ? ids[index] : ids.front();
}

int UserResponder::AnswerMessageBox(const MessageBoxInfo& box) { return box.DefaultButtonId(); }

void UserResponder::ModalDialogOpened(HWND, UINT) {}

UINT UserResponder::ChooseMenuItem(const MenuInfo&) { return 0; }

int UserResponder::AnswerFileDialog(const FileDialogInfo&, std::string*) { return IDCANCEL; }

bool UserResponder::DragIdle() { return false; }

void UserResponder::DropEffectShown(HWND, POINT, DWORD) {}

void UserResponder::DragEnded(HWND, POINT, DWORD) {}

UserResponder* SetUserResponder(UserResponder* responder) {
  return std::exchange(State().responder, responder);
}

UserResponder* GetUserResponder() { return State().responder; }

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBoxState& state = State();
  MessageBoxInfo box;
  box.owner = IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  box.text = text != nullptr ? text : "";
  box.caption = caption != nullptr ? caption : "";
  box.type = type;

  // The box is modal to its owner: the owner takes no input meanwhile.
  const bool disabledHere = box.owner != nullptr && IsWindowEnabled(box.owner);
  // Only an owner that this call disabled is re-enabled afterwards, so a box shown while an outer
  // box already disabled the owner leaves it disabled.
  if (disabledHere) EnableWindow(box.owner, FALSE);

  UserResponder* responder = state.responder != nullptr ? state.responder : &state.fallback;
  int answer = responder->AnswerMessageBox(box);
  const std::vector<int> ids = box.ButtonIds();
  // An answer that names no button of the box, such as IDCANCEL for MB_YESNO, is replaced by the
  // default button before it is recorded.
  if (std::find(ids.begin(), ids.end(), answer) == ids.end()) answer = box.DefaultButtonId();
  box.answer = answer;

  if (disabledHere && IsWindow(box.owner)) EnableWindow(box.owner, TRUE);
  state.shown.push_back(std::move(box));
  return answer;
}

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/) {
  const std::string caption = AfxGetAppName();
  return MessageBox(GetMainWindow(), text, caption.c_str(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId) {
  const std::string text = AfxLoadString(idPrompt);
  return AfxMessageBox(text.c_str(), type, helpId);
}

const std::vector<MessageBoxInfo>& ShownMessageBoxes() { return State().shown; }

void ClearShownMessageBoxes() { State().shown.clear(); }

BOOL MessageBeep(UINT type) {
  State().beeps.push_back(type);
  return TRUE;
}

const std::vector<UINT>& Beeps() { return State().beeps; }

void ClearBeeps() { State().beeps.clear(); }
