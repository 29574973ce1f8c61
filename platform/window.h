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
//
// Geometry: a child window's rectangle is kept in its parent's client
// coordinates, a top-level window's in screen coordinates. The non-client
// frame (caption, borders) follows from the style and fixed system metrics,
// so every layout is the same on every machine.
//
// Sections: creation and messages; default processing; text, style and
// state; geometry; relations; mouse capture; painting; focus and activation;
// observers.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;  // top-level windows only
// Scroll bars: each takes its width (SM_CXVSCROLL, SM_CYHSCROLL) from the
// client area, on the right and at the bottom.
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
// A dialog frame for a top-level dialog window (the same bit means other
// things in child controls' styles).
constexpr DWORD DS_MODALFRAME = 0x00000080;

// What CreatePlatformWindow needs to make a window.
struct WindowDesc {
  WindowProc proc;          // handles the window's messages; may be empty
  HWND parent = nullptr;    // child windows are destroyed with their parent
  HWND owner = nullptr;     // owned windows are destroyed with their owner
  DWORD style = 0;
  int id = 0;               // control identifier of a child window
  std::string text;
  RECT rect;
  std::string className;    // kind of window, e.g. "Button"; for observers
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

// ---------------------------------------------------------------------------
// Default processing

// What a window does with a message its procedure leaves alone: WM_SETTEXT
// stores the text (lParam a NUL-terminated UTF-8 string, null for empty),
// WM_GETTEXT copies it into the buffer at lParam of wParam bytes and returns
// the bytes copied, WM_GETTEXTLENGTH returns its length, WM_CLOSE destroys the
// window, WM_PAINT counts the window as painted, WM_SETCURSOR of a child is
// passed to its parent, WM_SETICON and WM_GETICON keep the window's small and
// big icon. Everything else gives 0. A window made without a procedure gets
// exactly this.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the window's procedure and returns the old one (empty for an
// invalid handle). A subclassing procedure passes what it does not handle to
// the old one.
WindowProc SetWindowProcedure(HWND hwnd, WindowProc proc);

// ---------------------------------------------------------------------------
// Text, style and state

// Sends WM_SETTEXT; the window's procedure decides whether the text changes.
BOOL SetWindowText(HWND hwnd, const char* text);
// Sends WM_GETTEXT: at most maxCount - 1 bytes and a terminator.
int GetWindowText(HWND hwnd, char* buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
std::string GetWindowTextString(HWND hwnd);

// Replaces the style bits and returns the old ones. Visibility and the
// enabled state have their own calls, which also notify the window.
DWORD SetWindowStyle(HWND hwnd, DWORD style);

// The class name given at creation ("" when none).
std::string GetWindowClassName(HWND hwnd);

// Enables or disables mouse and keyboard input to the window and sends
// WM_ENABLE when the state changes. A window losing input also loses the
// focus. Returns non-zero when the window was disabled before the call.
BOOL EnableWindow(HWND hwnd, BOOL enable);
// True when the window itself is enabled (its parents are not looked at).
BOOL IsWindowEnabled(HWND hwnd);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_RESTORE = 9;

// Shows or hides the window (WM_SHOWWINDOW when that changes). Showing a
// top-level window with SW_SHOW or SW_SHOWNORMAL also activates it; hiding
// the active window hands activation on as destroying it would. Returns
// non-zero when the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
// True when a top-level window is maximized: SW_MAXIMIZE makes it cover the
// screen, SW_RESTORE (or SW_SHOWNORMAL) gives it its rectangle back.
BOOL IsZoomed(HWND hwnd);

struct WINDOWPLACEMENT {
  UINT showCmd = 0;         // SW_HIDE, SW_SHOWNORMAL or SW_SHOWMAXIMIZED
  RECT rcNormalPosition;    // the rectangle when not maximized
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);

// True when the window and all its parents have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);

// True when the window can take the user's input now: it is visible and
// enabled, and so are all its parents.
BOOL AcceptsInput(HWND hwnd);

// ---------------------------------------------------------------------------
// Geometry

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDRAG = 68;  // how far the pointer moves before a press becomes a drag
constexpr int SM_CYDRAG = 69;

// The fixed metrics of the headless screen (0 for an unknown index).
int GetSystemMetrics(int index);

// Grows a client rectangle into the window rectangle that a window of this
// style needs around it (frame, caption and scroll bars).
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

// The window rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The client area in client coordinates: left and top are 0.
BOOL GetClientRect(HWND hwnd, RECT* rect);

BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Converts points from one window's client coordinates to another's (null
// stands for the screen). Returns the offset packed as MAKELONG(dx, dy).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Moves and sizes the window (x, y in the parent's client coordinates for a
// child window, screen coordinates otherwise). WM_MOVE and WM_SIZE are sent
// synchronously when the position or the size changes. The headless screen
// has no stacking order; insertAfter is accepted and ignored.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

// The person drags a border of the window: WM_SIZING is sent with the side
// (WMSZ_...) and the rectangle the drag proposes (screen coordinates), which
// the window may change; then the window takes that rectangle (WM_MOVE and
// WM_SIZE as SetWindowPos sends them).
constexpr int WMSZ_LEFT = 1;
constexpr int WMSZ_RIGHT = 2;
constexpr int WMSZ_TOP = 3;
constexpr int WMSZ_TOPLEFT = 4;
constexpr int WMSZ_TOPRIGHT = 5;
constexpr int WMSZ_BOTTOM = 6;
constexpr int WMSZ_BOTTOMLEFT = 7;
constexpr int WMSZ_BOTTOMRIGHT = 8;
BOOL SizeWindowAsUser(HWND hwnd, int side, RECT proposed);

// ---------------------------------------------------------------------------
// Relations

// The child window with the control identifier id, or null.
HWND GetDlgItem(HWND parent, int id);

constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// Children are ordered by creation: GW_CHILD gives the first child,
// GW_HWNDNEXT/GW_HWNDPREV the siblings after and before.
HWND GetWindow(HWND hwnd, UINT relation);

// True when hwnd is a child (or grandchild ...) of parent.
BOOL IsChild(HWND parent, HWND hwnd);

constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;

// GA_PARENT: the parent; GA_ROOT: the top-level window that contains hwnd
// (hwnd itself when it has no parent).
HWND GetAncestor(HWND hwnd, UINT flags);

// The main window of the thread: the host's main window, which modeless
// dialogs without a parent and message boxes without an owner fall back on.
// Cleared when that window is destroyed.
void SetMainWindow(HWND hwnd);
HWND GetMainWindow();

// The deepest visible window at a screen point: the topmost top-level window
// that contains it (the active window first, then the others newest first),
// then its visible child that contains the point, and so on. Null over no
// window. Disabled windows are found like any other.
HWND WindowFromPoint(POINT screenPoint);

// ---------------------------------------------------------------------------
// Mouse capture: while a window has the capture, every mouse event goes to
// it wherever the pointer is.

HWND SetCapture(HWND hwnd);  // returns the previous capture window
HWND GetCapture();
BOOL ReleaseCapture();

// ---------------------------------------------------------------------------
// Painting
//
// Each window keeps an update rectangle: the part of its client area that
// needs painting, and whether its frame (the non-client part: frame and
// caption, border, scroll bars) does. InvalidateRect adds to the rectangle;
// when the queue holds nothing else for a window that needs painting,
// GetMessage and PeekMessage hand out WM_PAINT for it (parents before
// children). BeginPaint paints the frame when it needs it (platform/gdi.h,
// window_paint.cpp: the headless frame and caption), hands the rectangle to
// the window's WM_PAINT handler with a device context on the client area
// clipped to it, and empties it (what is invalidated while the handler
// paints waits for the next WM_PAINT); EndPaint releases the context. A
// WM_PAINT that reaches default processing paints the frame and fills the
// rectangle with the window's background: COLOR_BTNFACE for a dialog (class
// "Dialog"), COLOR_WINDOW for any other window. Taking WM_PAINT from the
// queue does not paint: a loop that takes messages without dispatching them
// sees it again and again, so every loop must dispatch WM_PAINT (or
// validate the window).
//
// What invalidates, so that a screenshot is always current (only windows
// that show, themselves and all their parents visible, are invalidated by
// these):
//   - making a window visible, or showing it: all of it, frame included;
//   - hiding, moving or destroying a child: its parent where it was (and
//     where it goes); sizing a top-level window: all of it;
//   - a new text: a child's client area, a top-level window's caption;
//   - enabling or disabling a child: its client area;
//   - a control's own state (platform/controls.h, platform/listview.h).
// When a window paints (BeginPaint) an area, its visible children over that
// area are invalidated there, frame included, so that they are drawn again
// over what their parent drew. Only changes invalidate: a window that is
// painted and left alone needs no more painting.

struct PAINTSTRUCT {
  HDC hdc = nullptr;  // the client area, clipped to rcPaint
  BOOL fErase = FALSE;
  RECT rcPaint;       // the update rectangle, client coordinates
};

// rect null: the whole client area. The rectangle is clipped to the client
// area and added to the update rectangle (their union).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// rect null: all of it, and the frame counts as painted too. Otherwise only a
// part that leaves a rectangle (all of the update rectangle, or a band
// across one of its sides) is taken away.
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The update rectangle; FALSE (and an empty rectangle) when there is none.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once to the window and then to its descendants that
// need painting, parents before children, each once.
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// RDW_INVALIDATE invalidates rect (null: the client area), with RDW_FRAME the
// frame as well and with RDW_ALLCHILDREN every descendant wholly too;
// RDW_UPDATENOW then paints as UpdateWindow does.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_FRAME = 0x0400;
BOOL RedrawWindow(HWND hwnd, const RECT* rect, UINT flags);

// Rectangle helpers.
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);

// ---------------------------------------------------------------------------
// Focus and activation

// Moves the keyboard focus (null clears it), sending WM_KILLFOCUS and
// WM_SETFOCUS, and activates the top-level window that contains the new
// focus. Returns the previous focus window; null for an invalid handle.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// There is one thread and one screen, so the active window is also the
// foreground window. SetActiveWindow sends WM_ACTIVATE (WA_INACTIVE to the old,
// WA_ACTIVE to the new window) and returns the previous one.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Activates the top-level window that contains hwnd.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// ---------------------------------------------------------------------------
// Observers: what a screen would see. Presenters (a terminal progress line,
// later a display backend) watch windows appear, change and go; what the
// windows look like is on their surfaces (platform/surface.h).

enum class WindowEvent {
  kCreated,
  kDestroying,      // sent before WM_DESTROY: the window and its children are still intact
  kShown,
  kHidden,
  kTextChanged,
  kEnabledChanged,
  kMoved,           // position or size
  kStateChanged,    // a control's own state (check mark, bar position, ...)
};

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  virtual void WindowChanged(HWND hwnd, WindowEvent event) = 0;
};

// Observers are called in the order they were added; adding the same one
// twice has no effect.
void AddWindowObserver(WindowObserver* observer);
void RemoveWindowObserver(WindowObserver* observer);

// Tells the observers about a change. Controls call it with kStateChanged.
void NotifyWindowChanged(HWND hwnd, WindowEvent event);
