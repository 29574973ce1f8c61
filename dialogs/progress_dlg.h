// The progress dialog of a running stitch.
//
// A small modeless dialog (template 1006) with a status line, a bar, a
// percent figure and a Cancel button. The whole stitch runs on the user
// interface thread, so this dialog is also where the engine's long loops let
// the thread process its pending messages and learn that the user wants to
// stop. The driver and the grid assembly call its operations; the image
// functions only get its window handle and send it the progress messages of
// engine/progress.h:
//
//   WM_PROGRESS_GETPOS       replies with the bar's position
//   WM_PROGRESS_SETPOS       SetPos with min(wParam, high end of the range);
//                            replies with the previous position
//   WM_PROGRESS_CHECKCANCEL  replies non-zero once the user has cancelled
//
// Cancel (the button, or Esc while the dialog handles its own keys) only
// raises a flag that never drops again and shows "Zavírám."; the dialog
// stays until its owner's code closes it. Enter does nothing. While the
// dialog exists, the window that owns it is disabled, unless it was disabled
// already.
//
// Every operation is safe without a window (before Create, after Close, or
// when Create failed): it changes the members and leaves the screen alone.
#pragma once

#include "platform/controls.h"
#include "platform/dialog.h"

class CProgressDlg : public CDialog {
 public:
  // titleId: string shown as the window title; 0 for the default "Davuvuvu 2V".
  explicit CProgressDlg(UINT titleId = 0);
  ~CProgressDlg() override;

  // The owner is the parent's safe owner (the top-level window that contains
  // parent, or the main window when parent is null). An enabled owner is
  // disabled until Close. True when the window exists.
  BOOL Create(CWnd* parent = nullptr);

  // Close: enables the owner again when Create disabled it, then destroys the
  // window.
  BOOL DestroyWindow() override;
  BOOL Close() { return DestroyWindow(); }

  void SetStatusText(const char* text);
  // Stores the full range for the percent figure; the bar itself gets the low
  // 16 bits of each end (its range message carries no more).
  void SetRange(int low, int high);
  // Processes pending messages, moves the bar and updates the percent figure.
  // Returns the bar's previous position.
  int SetPos(int position);
  int GetPos() const;
  void FillToEnd();

  // Takes every waiting message of the thread; the dialog's own keyboard
  // handling gets those of its windows, the rest are translated and
  // dispatched.
  void ProcessMessages();
  // Processes pending messages, then tells whether the user has cancelled.
  BOOL IsCancelled();

  BOOL OnInitDialog() override;
  const MessageMap* GetMessageMap() const override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // Enter: nothing, so that the dialog cannot be ended by it.
  void OnOK() override;
  // Cancel: the flag and the status text "Zavírám."; the dialog stays.
  void OnCancel() override;

 private:
  LRESULT OnGetPos(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetPos(WPARAM wParam, LPARAM lParam);
  LRESULT OnCheckCancel(WPARAM wParam, LPARAM lParam);
  void ShowPercent(int position);

  CProgressCtrl m_bar;
  UINT m_titleId;
  int m_low = 0;
  int m_high = 100;
  int m_stepSize = 1;
  BOOL m_cancelled = FALSE;
  BOOL m_ownerDisabled = FALSE;
  // The window Create disabled; a handle, so that an owner destroyed in the
  // meantime is recognised instead of touched.
  HWND m_owner = nullptr;
};

// The percent figure for a position, as the dialog shows it:
// p = (position - low) x 100 / (high - low), truncated toward zero; any p
// other than 100 is reduced to its remainder modulo 100 (so 150 shows as
// 50); formatted "%d%%". An empty range shows 100% from its end onwards and
// 0% before it.
std::string ProgressPercentText(int position, int low, int high);
