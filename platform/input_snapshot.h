// Internal to the platform core (window.cpp and input.cpp); not for
// components.
//
// The state of the devices travels with the input that changes it: each
// posted mouse or key message carries a snapshot of the keys and buttons down
// and the pointer position as they were when the event was posted, and when
// the message is taken from the queue the thread's input state becomes that
// snapshot. So GetAsyncKeyState and GetCursorPos answer, while a message is
// handled, as the devices were when a person made that event.
#pragma once

#include <bitset>

#include "platform/types.h"

struct InputSnapshot {
  std::bitset<256> keysDown;  // by virtual key; mouse buttons are VK_LBUTTON, VK_RBUTTON
  POINT cursor;               // screen coordinates
};

// Posts an input message that carries its snapshot (window.cpp).
BOOL PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                      const InputSnapshot& snapshot);

// Makes the snapshot the thread's input state; PeekMessage calls it when it
// removes an input message from the queue (input.cpp).
void ApplyInputSnapshot(const InputSnapshot& snapshot);
