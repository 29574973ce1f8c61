// The progress dialog presented in a terminal.
//
// Without a display, the host program shows the progress dialog on stderr as
// one line that is redrawn in place: the status text, a bar and the percent
// figure, as the dialog shows them. Like a screen repainting, the line is
// redrawn when the thread looks for messages (every progress update and
// question does) and only when it has changed. Ctrl-C is the dialog's Cancel button: a
// SIGINT handler only raises a flag, and the next PeekMessage (every pump and
// every progress question) turns the flag into a click on Cancel, so the
// stitch winds down through its normal cancellation. The handler is installed
// while a progress dialog is shown and resets itself after the first Ctrl-C,
// so a second one ends the program the ordinary way.
//
// When the line is not to be redrawn (quiet, or stderr is not a terminal),
// nothing is written until the dialog closes; then its final state is
// written once.
//
// The presenter watches windows through the platform's observers: a shown
// top-level window with a progress bar (control 1003) and a Cancel button is
// the progress dialog; its status line is control 1005 and its percent
// figure control 1004. It needs nothing of CProgressDlg itself.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/window.h"

struct TerminalProgressOptions {
  bool live = false;  // redraw the line on every change; else only the final state
  int width = 80;     // terminal columns; lines are kept shorter than this
  bool interruptCancels = true;  // Ctrl-C clicks Cancel while a dialog is shown
};

// Options for stderr: live when stderr is a terminal and not quiet, the width
// of that terminal (or $COLUMNS, or 80).
TerminalProgressOptions StderrProgressOptions(bool quiet);

// One line: "<status> [#####-----] <percent>", the bar filled in proportion
// to position within low..high, the percent right-aligned in four columns.
// The status (counted in characters, not bytes) is cut and the bar shortened
// so that the line stays below width columns.
std::string RenderProgressLine(std::string_view status, int position, int low, int high,
                               std::string_view percent, int width);

class TerminalProgress : private WindowObserver {
 public:
  // Starts watching for progress dialogs. out must outlive the presenter.
  TerminalProgress(std::ostream& out, TerminalProgressOptions options);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // The progress dialog being presented, or null.
  HWND Dialog() const { return m_dialog; }

 private:
  void WindowChanged(HWND hwnd, WindowEvent event) override;
  bool IsProgressDialog(HWND hwnd) const;
  std::string CurrentLine() const;
  void Begin(HWND dialog);
  void Redraw();
  void Finish();
  // Called by every PeekMessage: redraws a changed line, turns Ctrl-C into a
  // click on Cancel.
  void Poll();

  std::ostream& m_out;
  TerminalProgressOptions m_options;
  HWND m_dialog = nullptr;
  std::string m_shown;  // the line as last written
  bool m_dirty = false;  // the dialog changed since the line was drawn
  int m_pollerToken = 0;
  bool m_handlerInstalled = false;
};
