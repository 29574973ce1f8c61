// How engine loops talk to the progress dialog of a running stitch.
//
// Image functions receive the progress window's handle (or null) and send it
// three private messages synchronously: read the bar, move it, and ask whether
// the user has cancelled. The dialog processes the thread's pending messages
// while it answers, which keeps the interface alive. With a null handle nothing
// is sent: no progress, no cancellation.
#pragma once

#include "platform/types.h"

// wParam 0, lParam 0; replies with the bar's position.
constexpr UINT WM_PROGRESS_GETPOS = WM_USER + 2;
// wParam the new position (signed 32-bit), lParam 0; replies with the previous
// position. The bar is capped at the upper end of its range.
constexpr UINT WM_PROGRESS_SETPOS = WM_USER + 3;
// wParam 0, lParam 0; replies non-zero once the user has cancelled, and from
// then on always.
constexpr UINT WM_PROGRESS_CHECKCANCEL = WM_USER + 4;

// Sets the arrow cursor, then takes and dispatches every message waiting for
// the thread. Loops that have no progress window to ask call this to keep the
// interface responsive. A WM_QUIT ends the pumping and stays queued for the
// program's message loop.
void PumpAllMessages();

// Sends WM_PROGRESS_CHECKCANCEL; false without a window.
bool ProgressCancelled(HWND progressWnd);

// The progress rule of a step of work that moves the bar by span units over n
// units of work. The base is read once when the step starts; before each unit
// i the step asks whether the user has cancelled and, if not, moves the bar to
// base + ((i + 1) x span) / n.
class ProgressSteps {
 public:
  ProgressSteps(HWND progressWnd, int span, int units);

  // Call before unit i; false means the user has cancelled and the step must
  // stop at once. Always true without a window.
  bool BeginUnit(int i);

 private:
  HWND m_wnd;
  int m_span;
  int m_units;
  int m_base = 0;
};
