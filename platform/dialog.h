// Dialogs: windows made from templates, their keyboard handling, and CDialog.
//
// Layout: dialog units become pixels with one fixed set of font metrics, an
// average character 6 pixels wide and 13 high, whatever font a template
// names: x pixels = x units x 6 / 4, y pixels = y units x 13 / 8, rounded to
// the nearest pixel. A template's x, y is where the window's top-left corner
// goes (in the owner's client coordinates, or on the screen without an
// owner); its cx, cy is the size of the client area.
//
// Keyboard handling (IsDialogMessage) for the dialog and its controls: Enter
// is the command IDOK and Esc the command IDCANCEL, sent to the dialog as if
// the buttons with those IDs had been clicked (a beep instead when such a
// button exists but is disabled); Tab moves the focus to the next enabled tab
// stop. Every other message of the dialog's windows is translated and
// dispatched, keys with Alt down (WM_SYSKEYDOWN) included.
//
// Modal dialogs (DoModal) disable their owner and run a message loop of
// their own until EndDialog. When they have been shown, the user responder
// (platform/message_box.h) is told, so that a test or the host can act on
// them. When the queue is empty and nothing can arrive any more (no message
// source, nobody to answer), the loop ends the dialog with -1 instead of
// waiting forever.
#pragma once

#include "platform/templates.h"
#include "platform/wnd.h"

constexpr int kDialogBaseUnitX = 6;
constexpr int kDialogBaseUnitY = 13;

// number x numerator / denominator with 64-bit intermediate, rounded half away
// from zero; -1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// Converts a rectangle in dialog units to pixels, coordinate by coordinate.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Makes a dialog window and its controls from a template, with proc as the
// dialog's procedure; sends WM_INITDIALOG (wParam the first tab stop) and,
// when that returns non-zero, gives the first tab stop the focus; then shows
// the window when show is true. Null when a window could not be made or the
// dialog destroyed itself while it initialised.
HWND CreateDialogFromTemplate(const DialogTemplate& dialogTemplate, HWND owner, WindowProc proc,
                              bool show);

BOOL IsDialogMessage(HWND dialog, MSG* msg);

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // A modeless dialog from template templateId of the current module state,
  // with parent as its owner. Shown at once when the template says WS_VISIBLE.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);

  // Shows the dialog modally, owned by the safe owner of the parent given at
  // construction, and returns the value given to EndDialog (-1 when the
  // dialog could not be made or was abandoned). Afterwards the keyboard
  // focus goes back to the window that had it before, when it can still
  // take input (else activation goes back to the window that was active).
  virtual int DoModal();

  // Ends a modal dialog's loop with result. A modeless dialog only records it.
  void EndDialog(int result);

  // The base initialisation loads the controls from the members (data
  // exchange) and returns TRUE: the first tab stop gets the focus.
  virtual BOOL OnInitDialog();

  UINT GetTemplateId() const { return m_nIDTemplate; }

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const MessageMap* GetMessageMap() const override;

 protected:
  // Enter and the OK button: save the data and end the dialog with IDOK.
  virtual void OnOK();
  // Esc, the Cancel button and the close box: end the dialog with IDCANCEL.
  virtual void OnCancel();

  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  void RunModalLoop();

  bool m_continueModal = false;
  int m_modalResult = -1;
};
