// The message loops of tests: one takes every waiting message and
// dispatches it, as a program's loop would, until the queue (and every
// update rectangle) is empty; the other drops what is queued.
#pragma once

#include "platform/window.h"

namespace testing_platform {

// Returns the number of messages taken.
inline int PumpMessages() {
  int taken = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ++taken;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return taken;
}

// Drops every queued message and returns how many there were. Painting is
// not queued but made up while a window needs it, so it is done rather than
// dropped (a window that does not paint counts as painted): else this would
// never end.
inline int DropQueuedMessages() {
  int dropped = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) {
      DispatchMessage(&msg);
      ValidateRect(msg.hwnd, nullptr);
      continue;
    }
    ++dropped;
  }
  return dropped;
}

}  // namespace testing_platform
