// The user's input on the headless platform.
//
// There is no mouse or keyboard; input is posted into the thread's queue as a
// real device would post it, so it arrives only when a message loop or pump
// takes it. Input to a window that cannot take it (hidden, or disabled itself
// or through a parent) is dropped, as a screen would drop a click on a
// disabled window.
//
// Input pollers bring outside events into the queue: every PeekMessage (and
// so every GetMessage and every pump) first calls them. A terminal presenter
// uses one to turn Ctrl-C into a click; a display backend will use one for its
// event queue.
#pragma once

#include <functional>

#include "platform/types.h"

// A left click on the window: WM_LBUTTONDOWN then WM_LBUTTONUP, posted.
// False (and nothing posted) when the window does not take input.
BOOL PostClick(HWND hwnd);

// A key press: WM_KEYDOWN then WM_KEYUP with the virtual key, posted to the
// focus window, or to the active window when nothing has the focus. False when
// there is no such window or it does not take input.
BOOL PostKey(WPARAM virtualKey);

using InputPoller = std::function<void()>;

// Registers a poller and returns its token for RemoveInputPoller. A poller may
// post messages; it is not called again while it runs.
int AddInputPoller(InputPoller poller);
void RemoveInputPoller(int token);

// Calls every poller once. PeekMessage does this before it looks at the queue.
void PollInput();
