// Windows, the window registry and the thread's message queue.
//
// There is one user-interface thread. A window is an entry in the registry: a
// procedure that handles its messages, its parent and owner, and a few flags.
// Handles are never reused, so a destroyed or made-up handle fails IsWindow
// and every call that takes it.
//
// SendMessage calls the window procedure directly; PostMessage appends to the
// queue, which PeekMessage/GetMessage take from and DispatchMessage hands to
// the window. Messages posted to a window that is destroyed before they are
// taken are dropped.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// What CreatePlatformWindow needs to make a window.
struct WindowDesc {
  WindowProc proc;          // handles the window's messages; may be empty
  HWND parent = nullptr;    // child windows are destroyed with their parent
  HWND owner = nullptr;     // owned windows are destroyed with their owner
  DWORD style = 0;
  int id = 0;               // control identifier of a child window
  std::string text;
  RECT rect;
};

// Makes a window and sends it WM_CREATE. A procedure that answers WM_CREATE
// with -1 refuses the window: it is destroyed again and null is returned.
// A parent or owner that is not a window also gives null.
HWND CreatePlatformWindow(WindowDesc desc);

BOOL IsWindow(HWND hwnd);

// Sends WM_DESTROY, destroys the windows owned by hwnd and its children, sends
// WM_NCDESTROY and removes the handle from the registry.
BOOL DestroyWindow(HWND hwnd);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A null hwnd posts a thread message: it is taken from the queue like any
// other but DispatchMessage has no window to give it to.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// PeekMessage removal flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Looks at the first queued message for hwnd (any window when null) within the
// message number range [filterMin, filterMax] (both 0: every message).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

// Takes the next message as PeekMessage does. Returns 0 for WM_QUIT, -1 when
// the queue is empty and the message source has nothing to add (a headless
// program waiting for input that can never come), otherwise non-zero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);

// Posts WM_CHAR after a WM_KEYDOWN of a key that types a character.
BOOL TranslateMessage(const MSG* msg);

// Calls the procedure of the message's window; thread messages and messages
// for destroyed windows are dropped and give 0.
LRESULT DispatchMessage(const MSG* msg);

// The source that GetMessage waits on when the queue is empty. It returns true
// when it has posted something (or may have, and should be asked again), false
// when nothing will ever arrive. The headless default has no source.
using MessageSource = std::function<bool()>;
void SetMessageSource(MessageSource source);

// Window properties kept by the registry.
HWND GetParent(HWND hwnd);
HWND GetWindowOwner(HWND hwnd);
int GetDlgCtrlID(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);

// The number of messages waiting in the queue, for tests and diagnostics.
int PendingMessageCount();
