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
#include <initializer_list>

#include "platform/types.h"

// A left click on the window: WM_LBUTTONDOWN then WM_LBUTTONUP, posted.
// False (and nothing posted) when the window does not take input.
BOOL PostClick(HWND hwnd);

// ---------------------------------------------------------------------------
// The mouse and the keyboard as devices, in screen coordinates.
//
// Each call is one raw event of a device, as a person makes it: the platform
// hit-tests the window tree at the pointer (the capture window, when one has
// the capture, takes every mouse event), converts the point into that
// window's client coordinates (lParam, MAKELPARAM(x, y)) and posts the mouse
// message with the buttons and modifier keys then down in wParam (MK_...).
// Before that, the window under the pointer is sent WM_SETCURSOR at once
// (hit-test code HTCLIENT, or HTERROR when it takes no input), as a moving
// pointer does.
// A mouse event over no window, or over a window that does not take input
// (hidden, disabled, or inside a disabled or hidden parent), is dropped and
// gives false. A button press also activates the top-level window it lands
// in. Key events go to the focus window, else the active window, as PostKey
// does; with Alt (VK_MENU) down they are posted as WM_SYSKEYDOWN/WM_SYSKEYUP.
//
// The state of the keys and buttons, and the pointer position, move with the
// input as it is handled: when a posted input message is taken from the
// queue, the key state and the cursor position become what they were when
// that event was posted. So GetAsyncKeyState and GetCursorPos answer, while a
// message is handled, as they would for a person acting at human speed.

enum class MouseButton { kLeft, kRight };

// The pointer moves to point (WM_MOUSEMOVE to the window under it).
BOOL PostMouseMove(POINT screenPoint);
// A button goes down or up at point (the pointer moves there first, without
// a separate WM_MOUSEMOVE).
BOOL PostMouseButton(MouseButton button, bool down, POINT screenPoint);
// Down and up at one point.
BOOL PostClickAt(POINT screenPoint, MouseButton button = MouseButton::kLeft);
// Press, move to each point in turn, release at the last one: a drag.
BOOL PostDrag(POINT from, POINT to, MouseButton button = MouseButton::kLeft);

// One key of the keyboard going down or up.
BOOL PostKeyDown(WPARAM virtualKey);
BOOL PostKeyUp(WPARAM virtualKey);
// Presses the modifiers in order, presses and releases key, then releases
// the modifiers in reverse order: PostKeyChord({VK_CONTROL}, 'A') is Ctrl+A.
BOOL PostKeyChord(std::initializer_list<WPARAM> modifiers, WPARAM key);

// The most significant bit (the value is negative) when the key or mouse
// button is down, as the input handled so far left it.
SHORT GetAsyncKeyState(int virtualKey);
SHORT GetKeyState(int virtualKey);
// The pointer's position in screen coordinates, as the input handled so far
// left it.
BOOL GetCursorPos(POINT* point);
// Forgets every key and button that is down and puts the pointer at 0, 0:
// a fresh start for tests.
void ResetInputState();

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
