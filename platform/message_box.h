// Message boxes and the responder that answers what needs a person.
//
// The headless platform has nobody to read a message box or to work a modal
// dialog. A UserResponder stands in: tests and the host program install one
// to answer message boxes and to act on modal dialogs when they open (by
// posting clicks and keys, setting controls, or ending the dialog). Without
// one, a message box is answered with its default button and a modal dialog
// is left alone (platform/dialog.h says how such a dialog ends).
//
// Every message box shown is recorded with its answer, for assertions.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Buttons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button: the first, second or third of the box's buttons.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;

// Dialog and message box results; the first two are also the control IDs of
// the OK and Cancel buttons of dialogs.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One message box as it was shown.
struct MessageBoxInfo {
  HWND owner = nullptr;  // the window the box belonged to (disabled while it showed)
  std::string text;
  std::string caption;
  UINT type = MB_OK;
  int answer = 0;  // the button chosen; filled in once answered

  UINT Buttons() const { return type & MB_TYPEMASK; }
  UINT Icon() const { return type & MB_ICONMASK; }
  // The result IDs of the box's buttons, left to right.
  std::vector<int> ButtonIds() const;
  // The result ID of the default button (the first one when the type names a
  // button the box does not have).
  int DefaultButtonId() const;
};

struct MenuInfo;        // platform/menu.h
struct FileDialogInfo;  // platform/file_dialog.h

class UserResponder {
 public:
  virtual ~UserResponder() = default;

  // Chooses a button of the box. An ID that is not one of the box's buttons
  // counts as the default button.
  virtual int AnswerMessageBox(const MessageBoxInfo& box);

  // A modal dialog made from template templateId has been created, initialised
  // and shown, and its message loop is about to run.
  virtual void ModalDialogOpened(HWND dialog, UINT templateId);

  // A popup menu is shown: the command ID of the item to choose, or 0 to
  // dismiss it. The default dismisses every menu.
  virtual UINT ChooseMenuItem(const MenuInfo& menu);

  // A file dialog is shown: IDOK with *path set to the chosen file, or
  // IDCANCEL. The default cancels.
  virtual int AnswerFileDialog(const FileDialogInfo& dialog, std::string* path);

  // A drag is under way (platform/ole.h) and the queue holds no input: true
  // when the person has acted meanwhile (input posted, the clock advanced),
  // false to give up the drag as Esc does. The default gives up, since
  // nobody is there to go on with it.
  virtual bool DragIdle();

  // During a drag, the drop target under the pointer (window, the window it
  // registered; null over none) has shown effect (DROPEFFECT_...) at the
  // screen point. Told for every move and every look at the clock.
  virtual void DropEffectShown(HWND window, POINT screenPoint, DWORD effect);

  // A drag ended at the screen point with effect: what the drop there gave
  // (NONE when there was no drop: released where nothing was shown, or
  // cancelled).
  virtual void DragEnded(HWND window, POINT screenPoint, DWORD effect);
};

// Installs a responder (null: the default behaviour) and returns the previous
// one. The responder is not owned.
UserResponder* SetUserResponder(UserResponder* responder);
UserResponder* GetUserResponder();

// Shows a message box and returns the chosen button's ID. The owner's
// top-level window is disabled while the box is shown. A non-null owner that
// is not a window shows the box without an owner.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// A message box owned by the main window, with the application name of the
// current module state as its caption.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The same with string idPrompt of the current module state.
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = (UINT)-1);

// Every message box shown since the last clear, oldest first.
const std::vector<MessageBoxInfo>& ShownMessageBoxes();
void ClearShownMessageBoxes();

// The system's sound for a kind of message (MB_OK, MB_ICON...). Headless: it is
// recorded.
BOOL MessageBeep(UINT type);
const std::vector<UINT>& Beeps();
void ClearBeeps();

// For a display, where a person answers: shows box as a window of its own
// (the icon, the text and the buttons, centred over its owner) and runs it
// modally until a button is pressed, by a click, Enter (the focused
// button), a button's letter, or Esc and the close box (Cancel, or OK in a
// box that has only OK). The default button when nothing can arrive. A
// display's responder calls it from AnswerMessageBox.
int RunMessageBoxWindow(const MessageBoxInfo& box);
