// The message loop of tests: takes every waiting message and dispatches it,
// as a program's loop would, until the queue (and every update rectangle) is
// empty.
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

}  // namespace testing_platform
