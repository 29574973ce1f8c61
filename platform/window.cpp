/*
 * Keeps every window of the user-interface thread in one registry, keyed by handles that are
 * counters cast to pointers, with each entry holding its procedure, relations, style, rectangle
 * and paint state. SendMessage calls the procedure at once, while PostMessage appends to one
 * queue; PeekMessage polls input, takes the first matching queued message (applying its input
 * snapshot on removal) and, when nothing matches, makes up WM_PAINT for the first window with a
 * dirty update rectangle or frame. Geometry comes from the style through the non-client insets,
 * and child rectangles are kept in the parent's client coordinates. Focus, activation, capture and
 * the main window are single handles in the shared state, which destruction, hiding and disabling
 * reset. Observers hear of creation, destruction, text, visibility, enabling and moves.
 */
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/input.h"
#include "platform/input_snapshot.h"
#include "platform/surface_internal.h"
#include "platform/window_internal.h"

namespace {

// One registered window. For a child, rect is the whole window, frame included, in the parent's
// client coordinates; for a top-level window, parent is null and rect is in screen coordinates.
// GetWindowRect and ClientOrigin depend on this.
struct WindowEntry {
  // May be empty; SendMessage then falls back to DefWindowProc.
  WindowProc proc;
  HWND parent = nullptr;
  HWND owner = nullptr;
  DWORD style = 0;
  int id = 0;
  std::string text;
  RECT rect;
  std::string className;
  // Set as soon as DestroyWindow starts. Find still returns the entry until it is erased, but
  // FindLive, IsWindow and the relation walks skip it.
  bool destroying = false;
  RECT update;         // the part of the client area that needs painting; empty when none
  bool erase = false;  // some of it asked for the background to be erased
  bool frameDirty = false;    // the non-client part (frame, caption, border) needs painting
  HICON smallIcon = nullptr;  // WM_SETICON
  HICON bigIcon = nullptr;
  bool maximized = false;
  // Only meaningful while maximized is true; ShowWindow writes it on maximize and reads it on
  // restore.
  RECT restored;              // the window rectangle to go back to from maximized
};

// A queued message; input messages carry the devices' state from when they
// were posted, which becomes the thread's input state when they are taken.
struct QueuedMessage {
  MSG msg;
  // Empty for messages from PostMessage; those leave the thread's input state as it is when they
  // are taken.
  std::optional<InputSnapshot> input;
};

// The token is handed out by AddInputPoller and is the only way RemoveInputPoller can find the
// entry again.
struct Poller {
  int token;
  InputPoller poll;
};

// All state of the user-interface thread. Handles count up from 1 and are
// never reused; an ordered map keeps creation order for destruction walks and
// sibling order.
struct ThreadState {
  // Keys are the handle values, so walking the map in order walks windows in creation order.
  std::map<std::uintptr_t, WindowEntry> windows;
  // Starts at 1, so no window ever gets the null handle.
  std::uintptr_t nextHandle = 1;
  // First in, first out, but PeekMessage with a filter may take a message from the middle.
  std::deque<QueuedMessage> queue;
  // Called by GetMessage when nothing can be taken; it is expected to make messages appear, and
  // returning false ends the wait with -1.
  MessageSource source;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // The fallback for activation when an active window disappears or hides and has no usable owner.
  HWND mainWindow = nullptr;
  std::vector<WindowObserver*> observers;
  std::vector<Poller> pollers;
  int nextPollerToken = 1;
  // True while PollInput runs the pollers, so that a poller calling PeekMessage does not poll
  // again.
  bool polling = false;
};

// A function-local static, made on first use, so no code depends on the order of static
// initialization across files.
ThreadState& State() {
  static ThreadState state;
  return state;
}

// A handle is the key number and nothing more; converting both ways never touches memory.
std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }
HWND Handle(std::uintptr_t key) { return reinterpret_cast<HWND>(key); }

// Also finds entries being destroyed, which SendMessage needs in order to deliver WM_DESTROY.
WindowEntry* Find(HWND hwnd) {
  auto& windows = State().windows;
  auto it = windows.find(Key(hwnd));
  return it == windows.end() ? nullptr : &it->second;
}

// A window that calls may act on: registered and not being torn down.
WindowEntry* FindLive(HWND hwnd) {
  WindowEntry* entry = Find(hwnd);
  return entry != nullptr && !entry->destroying ? entry : nullptr;
}

// A null hwnd admits every window, including messages posted with a null hwnd; a given hwnd
// rejects those. Both bounds zero admits every message, otherwise the range is inclusive:
// WM_MOUSEFIRST to WM_MOUSELAST takes 0x0200 through 0x0209.
bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd != nullptr && msg.hwnd != hwnd) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// Removes queued messages whose window has gone, so that nobody sees them.
void DropMessagesForDeadWindows() {
  auto& queue = State().queue;
  std::erase_if(queue, [](const QueuedMessage& queued) {
    return queued.msg.hwnd != nullptr && Find(queued.msg.hwnd) == nullptr;
  });
}

// The message filter of Matches, without the window test, for the made-up WM_PAINT.
bool AdmitsMessage(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

// True when the frame or the update rectangle is dirty, unless the window is being torn down.
bool NeedsPainting(const WindowEntry& entry) {
  return !entry.destroying && (entry.frameDirty || !IsRectEmpty(&entry.update));
}

// The first window that needs painting and matches the filter. Handles count
// up in creation order and a parent is always made before its children, so
// registry order puts parents before children.
HWND FirstWindowToPaint(HWND filter) {
  for (const auto& [key, entry] : State().windows) {
    if (!NeedsPainting(entry)) continue;
    if (filter == nullptr || Handle(key) == filter) return Handle(key);
  }
  return nullptr;
}

// The frame around the client area that a style asks for.
struct Insets {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// A fixed screen and fixed frame sizes; GetSystemMetrics reports these same numbers.
constexpr LONG kScreenWidth = 1024;
constexpr LONG kScreenHeight = 768;
constexpr LONG kCaptionHeight = 19;
constexpr LONG kBorder = 1;
constexpr LONG kDialogFrame = 3;
constexpr LONG kSizingFrame = 4;
constexpr LONG kScrollBarWidth = 17;
constexpr LONG kDragDistance = 4;

// Frame width: a sizing frame only for top-level windows, WS_DLGFRAME for any window,
// DS_MODALFRAME only for top-level ones, else a one-pixel border. The caption needs every
// WS_CAPTION bit. Example: a top-level window with WS_THICKFRAME, WS_CAPTION and WS_VSCROLL gets
// left 4, top 4+19=23, right 4+17=21, bottom 4.
Insets NonClientInsets(DWORD style) {
  const bool child = (style & WS_CHILD) != 0;
  LONG frame = 0;
  if ((style & WS_THICKFRAME) != 0 && !child) {
    frame = kSizingFrame;
  } else if ((style & WS_DLGFRAME) != 0 || (!child && (style & DS_MODALFRAME) != 0)) {
    frame = kDialogFrame;
  } else if ((style & WS_BORDER) != 0) {
    frame = kBorder;
  }
  const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  // Scroll bars take their room from the client area, in every kind of window.
  const LONG vscroll = (style & WS_VSCROLL) != 0 ? kScrollBarWidth : 0;
  const LONG hscroll = (style & WS_HSCROLL) != 0 ? kScrollBarWidth : 0;
  return Insets{frame, frame + caption, frame + vscroll, frame + hscroll};
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// Scroll bars alone count, so a frameless window with WS_VSCROLL still gets frameDirty set and its
// frame painted.
bool HasNonClientArea(DWORD style) {
  const Insets insets = NonClientInsets(style);
  return insets.left != 0 || insets.top != 0 || insets.right != 0 || insets.bottom != 0;
}

// What a person sees change: the whole window, frame and client area, is to
// be painted again. Only for a window that shows.
void InvalidateWhole(HWND hwnd) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr || !IsWindowVisible(hwnd)) return;
  if (HasNonClientArea(entry->style)) entry->frameDirty = true;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The parent paints again where a child was or now is (rect in the parent's
// client coordinates); painting there makes the children it covers paint
// again too.
void InvalidateParentArea(HWND parent, const RECT& rect) {
  if (parent != nullptr && IsWindowVisible(parent)) InvalidateRect(parent, &rect, TRUE);
}

// When a window paints an area, the children over it are drawn over and
// must paint again: their frames and the parts of their client areas under
// the area (in hwnd's client coordinates).
void InvalidateChildrenUnder(HWND hwnd, const RECT& area) {
  if (IsRectEmpty(&area)) return;
  for (auto& [key, child] : State().windows) {
    if (child.parent != hwnd || child.destroying || (child.style & WS_VISIBLE) == 0) continue;
    RECT common;
    if (!IntersectRect(&common, &child.rect, &area)) continue;
    if (HasNonClientArea(child.style)) child.frameDirty = true;
    const Insets insets = NonClientInsets(child.style);
    OffsetRect(&common, -(child.rect.left + insets.left), -(child.rect.top + insets.top));
    InvalidateRect(Handle(key), &common, TRUE);
  }
}

// The screen position of the client area's top-left corner.
POINT ClientOrigin(HWND hwnd) {
  POINT origin;
  const WindowEntry* entry = Find(hwnd);
  if (entry == nullptr) return origin;
  const Insets insets = NonClientInsets(entry->style);
  origin.x = entry->rect.left + insets.left;
  origin.y = entry->rect.top + insets.top;
  if (entry->parent != nullptr) {
    const POINT parentOrigin = ClientOrigin(entry->parent);
    origin.x += parentOrigin.x;
    origin.y += parentOrigin.y;
  }
  return origin;
}

bool IsTopLevel(const WindowEntry& entry) { return entry.parent == nullptr; }

// Where activation goes when the active window disappears: its owner, else
// the main window, when that can take it.
HWND NextActiveWindow(HWND leaving) {
  const WindowEntry* entry = Find(leaving);
  const HWND candidates[] = {entry != nullptr ? entry->owner : nullptr, State().mainWindow};
  for (HWND candidate : candidates) {
    if (candidate != nullptr && candidate != leaving && FindLive(candidate) != nullptr &&
        AcceptsInput(candidate)) {
      return candidate;
    }
  }
  return nullptr;
}

// Follows parents only; owned windows are not descendants here.
bool IsSelfOrDescendant(HWND hwnd, HWND ancestor) {
  for (HWND h = hwnd; h != nullptr; h = GetParent(h)) {
    if (h == ancestor) return true;
  }
  return false;
}

// A window that goes away, is hidden or is disabled (itself or through a
// parent) loses the capture.
void ReleaseCaptureWithin(HWND hwnd) {
  ThreadState& state = State();
  if (state.capture != nullptr && IsSelfOrDescendant(state.capture, hwnd)) {
    state.capture = nullptr;
  }
}

// Half-open: the right and bottom edges are outside, so a point at x == right belongs to the
// neighbour.
bool ContainsPoint(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// The deepest visible descendant of hwnd at the screen point (hwnd itself
// when none). Children are clipped to their parent's client area; among
// overlapping siblings the first made is on top, as in a dialog.
HWND DeepestChildAt(HWND hwnd, POINT screenPoint) {
  for (;;) {
    POINT local = screenPoint;
    ScreenToClient(hwnd, &local);
    RECT client;
    GetClientRect(hwnd, &client);
    if (!ContainsPoint(client, local)) return hwnd;
    HWND found = nullptr;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if ((GetWindowStyle(child) & WS_VISIBLE) == 0) continue;
      RECT rect;
      GetWindowRect(child, &rect);
      // A child that is only a frame around others (a group box) lets the
      // point through to the controls inside it.
      if (ContainsPoint(rect, screenPoint) &&
          SendMessage(child, WM_NCHITTEST, 0,
                      MAKELPARAM(static_cast<unsigned>(screenPoint.x) & 0xFFFFu,
                                 static_cast<unsigned>(screenPoint.y) & 0xFFFFu)) != HTTRANSPARENT) {
        found = child;
        break;
      }
    }
    if (found == nullptr) return hwnd;
    hwnd = found;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and messages

HWND CreatePlatformWindow(WindowDesc desc) {
  // The parent and owner must already be registered; a window being destroyed still passes this
  // test, because Find is used.
  ThreadState& state = State();
  if (desc.parent != nullptr && Find(desc.parent) == nullptr) return nullptr;
  if (desc.owner != nullptr && Find(desc.owner) == nullptr) return nullptr;

  // The handle is used up even when WM_CREATE fails, so handles stay strictly increasing.
  HWND hwnd = Handle(state.nextHandle++);
  WindowEntry entry;
  entry.proc = std::move(desc.proc);
  entry.parent = desc.parent;
  entry.owner = desc.owner;
  entry.style = desc.style;
  entry.id = desc.id;
  entry.text = std::move(desc.text);
  entry.rect = desc.rect;
  entry.className = std::move(desc.className);
  // Registered before WM_CREATE, so the procedure can already set text, create children and query
  // geometry while handling it.
  state.windows.emplace(Key(hwnd), std::move(entry));

  // -1 from WM_CREATE rejects the window; it is destroyed the usual way, so its procedure still
  // sees WM_DESTROY and WM_NCDESTROY.
  if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Made visible, it shows at once.
  InvalidateWhole(hwnd);
  // Observers learn of the window only after its procedure has accepted WM_CREATE.
  NotifyWindowChanged(hwnd, WindowEvent::kCreated);
  return hwnd;
}

BOOL IsWindow(HWND hwnd) { return FindLive(hwnd) != nullptr; }

// The order is: observers, the hole in the parent, the destroying mark, WM_DESTROY, the
// dependants, the thread state, then the entry is erased and WM_NCDESTROY is sent. FALSE for an
// unknown handle or one already being destroyed, so a nested call from WM_DESTROY returns at once.
BOOL DestroyWindow(HWND hwnd) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return FALSE;
  NotifyWindowChanged(hwnd, WindowEvent::kDestroying);
  entry = FindLive(hwnd);  // an observer may not destroy it, but be safe
  if (entry == nullptr) return FALSE;
  if (entry->parent != nullptr && IsWindowVisible(hwnd)) {
    InvalidateParentArea(entry->parent, entry->rect);
  }
  // Marked before WM_DESTROY, so IsWindow is already false inside the handler and the recursive
  // destruction below cannot come back to this window.
  entry->destroying = true;

  SendMessage(hwnd, WM_DESTROY, 0, 0);

  // Owned and child windows go with their owner or parent. Collect first:
  // destroying them changes the registry.
  std::vector<HWND> dependants;
  // Owned windows are top-level windows of their own, so they are collected too; each one is
  // destroyed with its whole subtree before this entry is erased.
  for (const auto& [key, other] : State().windows) {
    if (other.parent == hwnd || other.owner == hwnd) dependants.push_back(Handle(key));
  }
  for (HWND dependant : dependants) DestroyWindow(dependant);

  ThreadState& state = State();
  if (state.focus != nullptr && IsSelfOrDescendant(state.focus, hwnd)) state.focus = nullptr;
  if (state.capture == hwnd) state.capture = nullptr;
  if (state.mainWindow == hwnd) state.mainWindow = nullptr;
  // Activation moves to the owner or main window; with neither available nothing is active.
  if (state.active == hwnd) {
    state.active = nullptr;
    if (HWND next = NextActiveWindow(hwnd)) SetActiveWindow(next);
  }

  // WM_NCDESTROY is the last message a window sees; the procedure is moved out
  // so that it may safely delete the object it belongs to.
  if (WindowEntry* last = Find(hwnd)) {
    // The entry is erased before WM_NCDESTROY, so inside that call Find fails and SendMessage or
    // DefWindowProc on the handle return 0.
    WindowProc proc = std::move(last->proc);
    state.windows.erase(Key(hwnd));
    DiscardWindowSurface(hwnd);
    if (proc) proc(hwnd, WM_NCDESTROY, 0, 0);
  }
  // Clears messages posted to this window and to every dependant destroyed above.
  DropMessagesForDeadWindows();
  return TRUE;
}

// Runs the procedure at once on the caller's stack. Find rather than FindLive lets a window being
// destroyed still receive messages; an unknown handle gives 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowEntry* entry = Find(hwnd);
  if (entry == nullptr) return 0;
  if (!entry->proc) return DefWindowProc(hwnd, message, wParam, lParam);
  // Copy the procedure: it may destroy its own window while it runs.
  WindowProc proc = entry->proc;
  return proc(hwnd, message, wParam, lParam);
}

// A null hwnd posts a thread message, which DispatchMessage does not deliver; time and pt stay
// zero for these.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != nullptr && !IsWindow(hwnd)) return FALSE;
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  State().queue.push_back(QueuedMessage{msg, std::nullopt});
  return TRUE;
}

// Unlike PostMessage, a window is required. The snapshot rides with the message and pt is taken
// from its cursor.
BOOL PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                      const InputSnapshot& snapshot) {
  if (!IsWindow(hwnd)) return FALSE;
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.pt = snapshot.cursor;
  State().queue.push_back(QueuedMessage{msg, snapshot});
  return TRUE;
}

// The exit code travels in wParam, which GetMessage hands back with the WM_QUIT message.
void PostQuitMessage(int exitCode) {
  PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// Pollers run first so that input they post in this call can be taken at once. The first matching
// message in queue order is taken, not necessarily the front one. Without PM_REMOVE the message
// and its snapshot stay queued and the input state is not touched.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  PollInput();
  DropMessagesForDeadWindows();
  auto& queue = State().queue;
  auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedMessage& queued) {
    return Matches(queued.msg, hwnd, filterMin, filterMax);
  });
  if (it != queue.end()) {
    if (msg != nullptr) *msg = it->msg;
    if ((removeFlags & PM_REMOVE) != 0) {
      // Moved out before the erase, which would destroy it; it is applied after the erase so that
      // the thread's input state matches the message just handed back.
      const std::optional<InputSnapshot> input = std::move(it->input);
      queue.erase(it);
      if (input) ApplyInputSnapshot(*input);
    }
    return TRUE;
  }
  // Nothing queued: a window that needs painting gets WM_PAINT. It is made
  // up each time rather than queued, and only painting (BeginPaint, or
  // default processing) ends it, so a loop that takes it without dispatching
  // it sees it again.
  if (!AdmitsMessage(WM_PAINT, filterMin, filterMax)) return FALSE;
  // The hwnd filter also applies here, so a loop filtered on one window never sees WM_PAINT meant
  // for another.
  HWND dirty = FirstWindowToPaint(hwnd);
  if (dirty == nullptr) return FALSE;
  if (msg != nullptr) {
    *msg = MSG{};
    msg->hwnd = dirty;
    msg->message = WM_PAINT;
  }
  return TRUE;
}

// Waits by calling the message source whenever nothing matches. 0 for WM_QUIT, 1 for anything
// else, -1 when there is no source or it returns false. A made-up WM_PAINT is not removed by
// PM_REMOVE, so it keeps coming back until it is painted.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG taken;
  while (!PeekMessage(&taken, hwnd, filterMin, filterMax, PM_REMOVE)) {
    MessageSource& source = State().source;
    // Without a source, an empty queue ends the wait at once instead of blocking.
    if (!source || !source()) return -1;
  }
  if (msg != nullptr) *msg = taken;
  return taken.message == WM_QUIT ? 0 : 1;
}

// Only WM_KEYDOWN is translated; WM_SYSKEYDOWN is not. The character is posted behind whatever is
// already queued. Example: 'Q' (0x51) becomes 'q' (0x71); VK_RETURN (0x0D) and digits pass through
// as the same number.
BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  const WPARAM key = msg->wParam;
  const bool types = key == VK_BACK || key == VK_TAB || key == VK_RETURN ||
                     key == VK_ESCAPE || key == VK_SPACE ||
                     (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
  if (!types) return FALSE;
  // Letters arrive as their key codes; without a keyboard state they type
  // lower case.
  WPARAM ch = (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
  // The key message's lParam is passed on unchanged in the WM_CHAR message.
  return PostMessage(msg->hwnd, WM_CHAR, ch, msg->lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
  // Thread messages (null hwnd) go to no procedure and give 0.
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Replaces any earlier source; an empty one makes GetMessage return -1 when nothing is queued.
void SetMessageSource(MessageSource source) { State().source = std::move(source); }

// These getters use Find, so they still answer for a window in the middle of DestroyWindow; an
// unknown handle gives null or 0.
HWND GetParent(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? nullptr : entry->parent;
}

HWND GetWindowOwner(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? nullptr : entry->owner;
}

int GetDlgCtrlID(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? 0 : entry->id;
}

DWORD GetWindowStyle(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? 0 : entry->style;
}

int PendingMessageCount() {
  // Counts queued messages only; a pending WM_PAINT is made up on demand and not included.
  DropMessagesForDeadWindows();
  return static_cast<int>(State().queue.size());
}

// ---------------------------------------------------------------------------
// Default processing

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // What a procedure without its own handling gets. Messages not listed return 0 and do nothing.
  WindowEntry* entry = Find(hwnd);
  if (entry == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text sets the empty string. The old text is kept to decide whether anything must be
      // repainted.
      const std::string old = std::exchange(entry->text, text != nullptr ? text : "");
      if (entry->text != old && IsWindowVisible(hwnd)) {
        // A child shows its text in its client area, a top-level window in
        // its caption.
        if (entry->parent != nullptr) {
          InvalidateRect(hwnd, nullptr, TRUE);
        } else if ((entry->style & WS_CAPTION) == WS_CAPTION) {
          entry->frameDirty = true;
        }
      }
      // Observers hear of it even when the new text equals the old.
      NotifyWindowChanged(hwnd, WindowEvent::kTextChanged);
      return TRUE;
    }
    // wParam is the buffer size including the terminator. Example: text "Hello" with wParam 4
    // copies "Hel", writes the terminator at index 3 and returns 3. A size of 0 writes nothing.
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      const std::size_t count = std::min<std::size_t>(entry->text.size(), wParam - 1);
      std::memcpy(buffer, entry->text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(entry->text.size());
    // Closing destroys unless the procedure handles WM_CLOSE itself and does not pass it here.
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETICON: {
      // Any wParam other than ICON_SMALL selects the big icon slot; the previous icon is handed
      // back.
      HICON& slot = wParam == ICON_SMALL ? entry->smallIcon : entry->bigIcon;
      const HICON previous = std::exchange(slot, reinterpret_cast<HICON>(lParam));
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_NCHITTEST:
      // Every window counts as solid, so DeepestChildAt stops at it unless its procedure answers
      // HTTRANSPARENT.
      return HTCLIENT;
    case WM_SETCURSOR:
      // A child asks its parent first; a parent that answers TRUE has dealt
      // with the pointer. There are no class cursors, so nobody else does.
      if (entry->parent != nullptr) {
        return SendMessage(entry->parent, WM_SETCURSOR, wParam, lParam);
      }
      return FALSE;
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? entry->smallIcon : entry->bigIcon);
    // EndPaint runs even when BeginPaint gives no context; BeginPaint has already cleared the
    // update area, which is what stops the made-up WM_PAINT.
    case WM_PAINT: {
      // The frame (BeginPaint paints it) and the window's background.
      PAINTSTRUCT paint;
      if (BeginPaint(hwnd, &paint) != nullptr) {
        PaintDefaultBackground(hwnd, paint.hdc, paint.rcPaint);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return 0;
  }
}

// Hands back the previous procedure so a caller can chain to it; an unknown handle gives an empty
// one and installs nothing.
WindowProc SetWindowProcedure(HWND hwnd, WindowProc proc) {
  WindowEntry* entry = Find(hwnd);
  if (entry == nullptr) return {};
  std::swap(entry->proc, proc);
  return proc;
}

// ---------------------------------------------------------------------------
// Text, style and state

BOOL SetWindowText(HWND hwnd, const char* text) {
  // Goes through WM_SETTEXT, so a procedure that handles that message decides what is stored.
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  // Cleared first so that a procedure that handles WM_GETTEXT without writing, or an unknown
  // handle, still leaves a terminated empty string.
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                      reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// The length query and the copy are separate messages; the string is cut to the count actually
// copied, so a shorter answer from the second does not leave trailing zeros.
std::string GetWindowTextString(HWND hwnd) {
  const int length = GetWindowTextLength(hwnd);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowText(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

// Swaps the style bits only: nothing is invalidated or sent, and focus, capture and activation are
// left as they are, unlike ShowWindow and EnableWindow.
DWORD SetWindowStyle(HWND hwnd, DWORD style) {
  WindowEntry* entry = Find(hwnd);
  if (entry == nullptr) return 0;
  return std::exchange(entry->style, style);
}

std::string GetWindowClassName(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? std::string() : entry->className;
}

// The result is the previous state: TRUE when the window was disabled. Example: enabling a
// disabled window returns TRUE; asking for the state it already has returns at once without
// messages or notifications.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return FALSE;
  const bool wasDisabled = (entry->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  if (enable) {
    entry->style &= ~WS_DISABLED;
  } else {
    entry->style |= WS_DISABLED;
    ThreadState& state = State();
    // Disabling takes away the capture and the focus held by the window or by any of its
    // descendants.
    ReleaseCaptureWithin(hwnd);
    if (state.focus != nullptr && IsSelfOrDescendant(state.focus, hwnd)) SetFocus(nullptr);
  }
  // A control looks different disabled; a top-level window does not.
  if (entry->parent != nullptr && IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
  // Sent after the style changes, so the handler sees the new state through IsWindowEnabled.
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  NotifyWindowChanged(hwnd, WindowEvent::kEnabledChanged);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  const WindowEntry* entry = FindLive(hwnd);
  return entry != nullptr && (entry->style & WS_DISABLED) == 0;
}

// Every command other than SW_HIDE shows. Visibility, maximizing, restoring and activation are
// handled in that order, and the result is the previous visibility. SW_SHOWNA shows without
// activating; maximize and restore only apply to top-level windows.
BOOL ShowWindow(HWND hwnd, int command) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return FALSE;
  const bool wasVisible = (entry->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  const bool topLevel = IsTopLevel(*entry);
  if (show != wasVisible) {
    if (show) {
      entry->style |= WS_VISIBLE;
      InvalidateWhole(hwnd);
    } else {
      entry->style &= ~WS_VISIBLE;
      // For a top-level window the parent is null and nothing is invalidated.
      InvalidateParentArea(entry->parent, entry->rect);
    }
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    NotifyWindowChanged(hwnd, show ? WindowEvent::kShown : WindowEvent::kHidden);
  }
  if (topLevel && command == SW_MAXIMIZE && !entry->maximized) {
    // A maximized window covers the screen; its own rectangle is kept for
    // the way back.
    entry->restored = entry->rect;
    entry->maximized = true;
    // The moves and sizes send messages that may destroy the window, so the entry is looked up
    // again after each.
    SetWindowPos(hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_NOACTIVATE);
    entry = FindLive(hwnd);
    if (entry == nullptr) return wasVisible ? TRUE : FALSE;
  } else if (topLevel && (command == SW_RESTORE || command == SW_SHOWNORMAL) &&
             entry->maximized) {
    entry->maximized = false;
    // Copied before the call, which sends WM_MOVE and WM_SIZE to the procedure.
    const RECT back = entry->restored;
    SetWindowPos(hwnd, nullptr, back.left, back.top, back.right - back.left,
                 back.bottom - back.top, SWP_NOZORDER | SWP_NOACTIVATE);
    entry = FindLive(hwnd);
    if (entry == nullptr) return wasVisible ? TRUE : FALSE;
  }
  ThreadState& state = State();
  if (show && topLevel &&
      (command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_MAXIMIZE ||
       command == SW_RESTORE)) {
    SetActiveWindow(hwnd);
  } else if (!show) {
    ReleaseCaptureWithin(hwnd);
    if (state.focus != nullptr && IsSelfOrDescendant(state.focus, hwnd)) SetFocus(nullptr);
    // With no owner or main window that can take it, NextActiveWindow gives null and nothing stays
    // active.
    if (state.active == hwnd) SetActiveWindow(NextActiveWindow(hwnd));
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  const WindowEntry* entry = FindLive(hwnd);
  return entry != nullptr && entry->maximized ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  const WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr || placement == nullptr) return FALSE;
  // Shows the hidden state first: a hidden maximized window reports SW_HIDE.
  placement->showCmd = (entry->style & WS_VISIBLE) == 0 ? SW_HIDE
                       : entry->maximized               ? SW_SHOWMAXIMIZED
                                                        : SW_SHOWNORMAL;
  placement->rcNormalPosition = entry->maximized ? entry->restored : entry->rect;
  return TRUE;
}

// WM_SIZING receives a pointer to the proposed rectangle and may change it in place; whatever it
// leaves is applied, as long as the window survives the message.
BOOL SizeWindowAsUser(HWND hwnd, int side, RECT proposed) {
  if (!IsWindow(hwnd)) return FALSE;
  SendMessage(hwnd, WM_SIZING, static_cast<WPARAM>(side), reinterpret_cast<LPARAM>(&proposed));
  if (!IsWindow(hwnd)) return FALSE;
  return SetWindowPos(hwnd, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
                      proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window is visible only when it and every ancestor have WS_VISIBLE; a child marked visible
// under a hidden parent counts as hidden.
BOOL IsWindowVisible(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  for (HWND h = hwnd; h != nullptr; h = GetParent(h)) {
    if ((GetWindowStyle(h) & WS_VISIBLE) == 0) return FALSE;
  }
  return TRUE;
}

// Like IsWindowVisible, but a disabled window anywhere up the parent chain also refuses input.
BOOL AcceptsInput(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  for (HWND h = hwnd; h != nullptr; h = GetParent(h)) {
    const DWORD style = GetWindowStyle(h);
    if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) != 0) return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Geometry

int GetSystemMetrics(int index) {
  // The fixed numbers above; any unknown index gives 0.
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizingFrame;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBarWidth;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return kDragDistance;
    default:
      return 0;
  }
}

// Grows a client rectangle to the window rectangle for the style; the menu argument is ignored.
// Example: client (0,0)-(200,100) with WS_BORDER only becomes (-1,-1)-(201,101).
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL /*menu*/) {
  if (rect == nullptr) return FALSE;
  const Insets insets = NonClientInsets(style);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  const WindowEntry* entry = Find(hwnd);
  if (entry == nullptr || rect == nullptr) return FALSE;
  POINT offset;
  // A child's stored rect is in its parent's client coordinates, so the parent's client origin on
  // the screen is added.
  if (entry->parent != nullptr) offset = ClientOrigin(entry->parent);
  rect->left = entry->rect.left + offset.x;
  rect->top = entry->rect.top + offset.y;
  rect->right = entry->rect.right + offset.x;
  rect->bottom = entry->rect.bottom + offset.y;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  const WindowEntry* entry = Find(hwnd);
  if (entry == nullptr || rect == nullptr) return FALSE;
  const Insets insets = NonClientInsets(entry->style);
  rect->left = 0;
  rect->top = 0;
  // Clamped at zero. Example: a 30x20 top-level window with a sizing frame and caption would have
  // height 20-23-4 = -7, reported as 0.
  rect->right = std::max<LONG>(0, Width(entry->rect) - insets.left - insets.right);
  rect->bottom = std::max<LONG>(0, Height(entry->rect) - insets.top - insets.bottom);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  if (Find(hwnd) == nullptr || point == nullptr) return FALSE;
  const POINT origin = ClientOrigin(hwnd);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  if (Find(hwnd) == nullptr || point == nullptr) return FALSE;
  const POINT origin = ClientOrigin(hwnd);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null window stands for the screen. The result packs dx in the low and dy in the high 16 bits.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  const POINT fromOrigin = from != nullptr ? ClientOrigin(from) : POINT{};
  const POINT toOrigin = to != nullptr ? ClientOrigin(to) : POINT{};
  const LONG dx = fromOrigin.x - toOrigin.x;
  const LONG dy = fromOrigin.y - toOrigin.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<unsigned>(dx), static_cast<unsigned>(dy)));
}

// There is no z-order, so insertAfter and the z-order flags have no effect. Negative sizes become
// 0. The steps are invalidation, WM_MOVE, WM_SIZE, observers, then SWP_SHOWWINDOW or
// SWP_HIDEWINDOW.
BOOL SetWindowPos(HWND hwnd, HWND /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return FALSE;
  const RECT old = entry->rect;
  RECT rect = old;
  if ((flags & SWP_NOMOVE) == 0) {
    rect.left = x;
    rect.top = y;
  }
  // With SWP_NOSIZE the old width and height are kept, so a move alone keeps the size while the
  // corner changes.
  const LONG width = (flags & SWP_NOSIZE) == 0 ? std::max(cx, 0) : Width(old);
  const LONG height = (flags & SWP_NOSIZE) == 0 ? std::max(cy, 0) : Height(old);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  entry->rect = rect;

  const bool moved = rect.left != old.left || rect.top != old.top;
  const bool sized = Width(rect) != Width(old) || Height(rect) != Height(old);
  // A top-level window draws on its own surface, which only a new size
  // changes; a child leaves a hole where it was and covers where it goes.
  if (entry->parent == nullptr) {
    if (sized) InvalidateWhole(hwnd);
  } else if ((moved || sized) && IsWindowVisible(hwnd)) {
    InvalidateParentArea(entry->parent, old);
    InvalidateParentArea(entry->parent, rect);
  }
  if (moved) {
    const Insets insets = NonClientInsets(entry->style);
    // Reports the client origin in the parent's client coordinates (screen ones for a top-level
    // window), each packed into 16 bits.
    SendMessage(hwnd, WM_MOVE, 0,
                MAKELPARAM(static_cast<unsigned>(rect.left + insets.left),
                           static_cast<unsigned>(rect.top + insets.top)));
  }
  if (sized) {
    RECT client;
    GetClientRect(hwnd, &client);
    const LPARAM size =
        MAKELPARAM(static_cast<unsigned>(client.right), static_cast<unsigned>(client.bottom));
    // Always SIZE_RESTORED, also while maximized; lParam is the new client width and height.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, size);
  }
  if (moved || sized) NotifyWindowChanged(hwnd, WindowEvent::kMoved);
  if ((flags & SWP_SHOWWINDOW) != 0) {
    ShowWindow(hwnd, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
  } else if ((flags & SWP_HIDEWINDOW) != 0) {
    ShowWindow(hwnd, SW_HIDE);
  }
  return TRUE;
}

// repaint is ignored: invalidation follows from SetWindowPos, and activation and order stay as
// they are.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// Relations

HWND GetDlgItem(HWND parent, int id) {
  // Searches direct children only, in creation order, and returns the first with that id.
  if (FindLive(parent) == nullptr) return nullptr;
  for (const auto& [key, entry] : State().windows) {
    if (entry.parent == parent && entry.id == id && !entry.destroying) return Handle(key);
  }
  return nullptr;
}

// Siblings are other children of the same parent, in creation order, so top-level windows have no
// siblings here. GW_CHILD is the oldest live child.
HWND GetWindow(HWND hwnd, UINT relation) {
  const WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return nullptr;
  const auto& windows = State().windows;
  switch (relation) {
    case GW_OWNER:
      return entry->owner;
    case GW_CHILD:
      for (const auto& [key, other] : windows) {
        if (other.parent == hwnd && !other.destroying) return Handle(key);
      }
      return nullptr;
    case GW_HWNDNEXT: {
      if (entry->parent == nullptr) return nullptr;
      // upper_bound starts just after this window's key, so the search is forward in creation
      // order.
      for (auto it = windows.upper_bound(Key(hwnd)); it != windows.end(); ++it) {
        if (it->second.parent == entry->parent && !it->second.destroying) return Handle(it->first);
      }
      return nullptr;
    }
    case GW_HWNDPREV: {
      if (entry->parent == nullptr) return nullptr;
      // Steps back from this window's own entry; begin() ends the walk.
      auto it = windows.find(Key(hwnd));
      while (it != windows.begin()) {
        --it;
        if (it->second.parent == entry->parent && !it->second.destroying) return Handle(it->first);
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// Strict descendants only: a window is not its own child, and owners are not followed.
BOOL IsChild(HWND parent, HWND hwnd) {
  if (parent == nullptr || !IsWindow(hwnd)) return FALSE;
  for (HWND h = GetParent(hwnd); h != nullptr; h = GetParent(h)) {
    if (h == parent) return TRUE;
  }
  return FALSE;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  if (!IsWindow(hwnd)) return nullptr;
  if (flags == GA_PARENT) return GetParent(hwnd);
  // Only GA_PARENT and GA_ROOT are handled; any other flag gives null.
  if (flags != GA_ROOT) return nullptr;
  HWND root = hwnd;
  while (HWND parent = GetParent(root)) root = parent;
  return root;
}

// A handle that is not a live window clears the main window.
void SetMainWindow(HWND hwnd) { State().mainWindow = IsWindow(hwnd) ? hwnd : nullptr; }

HWND GetMainWindow() { return State().mainWindow; }

// Follows the owner chain, so windows owned by owned windows are included too; the result is in
// creation order and the owner itself is never in it.
std::vector<HWND> WindowsOwnedBy(HWND owner) {
  std::vector<HWND> owned;
  for (const auto& [key, entry] : State().windows) {
    if (entry.destroying) continue;
    for (HWND h = entry.owner; h != nullptr; h = GetWindowOwner(h)) {
      if (h == owner) {
        owned.push_back(Handle(key));
        break;
      }
    }
  }
  return owned;
}

// Compares handle numbers, so it works for any handle value and returns the top-level windows made
// later, oldest first.
std::vector<HWND> TopLevelWindowsAfter(HWND window) {
  std::vector<HWND> after;
  const auto first = reinterpret_cast<std::uintptr_t>(window);
  for (const auto& [key, entry] : State().windows) {
    if (key > first && !entry.destroying && entry.parent == nullptr) after.push_back(Handle(key));
  }
  return after;
}

// The active window is tried first, whatever its age; the others newest first. Only visible
// windows count, and the answer is the deepest child under the point.
HWND WindowFromPoint(POINT screenPoint) {
  ThreadState& state = State();
  auto contains = [&screenPoint](HWND hwnd) {
    if (hwnd == nullptr || !IsWindowVisible(hwnd)) return false;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    return ContainsPoint(rect, screenPoint);
  };
  if (state.active != nullptr && FindLive(state.active) != nullptr && contains(state.active)) {
    return DeepestChildAt(state.active, screenPoint);
  }
  // The others newest first: handles count up in creation order.
  for (auto it = state.windows.rbegin(); it != state.windows.rend(); ++it) {
    const HWND hwnd = Handle(it->first);
    if (IsTopLevel(it->second) && !it->second.destroying && contains(hwnd)) {
      return DeepestChildAt(hwnd, screenPoint);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Mouse capture

HWND SetCapture(HWND hwnd) {
  // Hands back the previous capture; an invalid window gives null and leaves the capture as it
  // was.
  ThreadState& state = State();
  if (!IsWindow(hwnd)) return nullptr;
  return std::exchange(state.capture, hwnd);
}

HWND GetCapture() {
  ThreadState& state = State();
  // A capture window that has been destroyed reads as no capture and is cleared.
  if (state.capture != nullptr && !IsWindow(state.capture)) state.capture = nullptr;
  return state.capture;
}

BOOL ReleaseCapture() {
  State().capture = nullptr;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // A null rect means the whole client area. The area is clipped to the client rectangle and
  // merged by bounding box. Example: update (0,0)-(10,10) plus (50,50)-(60,60) becomes
  // (0,0)-(60,60).
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT area = rect != nullptr ? *rect : client;
  RECT clipped;
  // An area wholly outside the client rectangle changes nothing but still returns TRUE.
  if (!IntersectRect(&clipped, &area, &client)) return TRUE;
  UnionRect(&entry->update, &entry->update, &clipped);
  if (erase) entry->erase = true;
  return TRUE;
}

// A null rect validates everything, frame included; a given rect never touches frameDirty.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) return FALSE;
  RECT& update = entry->update;
  RECT covered;
  if (rect == nullptr) {
    // The whole window counts as painted, frame included.
    entry->frameDirty = false;
    covered = update;
  } else if (!IntersectRect(&covered, &update, rect)) {
    return TRUE;
  }
  // One rectangle stands for the update area, so only what leaves a
  // rectangle can be taken away: all of it, or a band across one side.
  if (EqualRect(&covered, &update)) {
    SetRectEmpty(&update);
    entry->erase = false;
  } else if (covered.left == update.left && covered.right == update.right) {
    if (covered.top == update.top) {
      // Example: update (0,0)-(100,100) with covered (0,0)-(100,30) becomes (0,30)-(100,100). A
      // band through the middle, or a corner, leaves the update area as it was.
      update.top = covered.bottom;
    } else if (covered.bottom == update.bottom) {
      update.bottom = covered.top;
    }
  } else if (covered.top == update.top && covered.bottom == update.bottom) {
    if (covered.left == update.left) {
      update.left = covered.right;
    } else if (covered.right == update.right) {
      update.right = covered.left;
    }
  }
  return TRUE;
}

// The erase argument is ignored; the result tells whether any client area waits to be painted. A
// dirty frame alone does not count.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL /*erase*/) {
  const WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr) {
    if (rect != nullptr) SetRectEmpty(rect);
    return FALSE;
  }
  if (rect != nullptr) *rect = entry->update;
  return IsRectEmpty(&entry->update) ? FALSE : TRUE;
}

// rect applies to hwnd only; descendants under RDW_ALLCHILDREN are invalidated whole. RDW_FRAME
// marks frames only where the style has one. RDW_UPDATENOW paints before returning.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, UINT flags) {
  if (FindLive(hwnd) == nullptr) return FALSE;
  if ((flags & RDW_INVALIDATE) != 0) {
    std::vector<HWND> windows{hwnd};
    if ((flags & RDW_ALLCHILDREN) != 0) {
      for (const auto& [key, entry] : State().windows) {
        if (!entry.destroying && IsChild(hwnd, Handle(key))) windows.push_back(Handle(key));
      }
    }
    const BOOL erase = (flags & RDW_ERASE) != 0 ? TRUE : FALSE;
    for (HWND window : windows) {
      WindowEntry* entry = FindLive(window);
      if (entry == nullptr) continue;
      if ((flags & RDW_FRAME) != 0 && HasNonClientArea(entry->style)) entry->frameDirty = true;
      InvalidateRect(window, window == hwnd ? rect : nullptr, erase);
    }
  }
  if ((flags & RDW_UPDATENOW) != 0) UpdateWindow(hwnd);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (FindLive(hwnd) == nullptr) return FALSE;
  // The window and then its descendants, parents before children, each
  // once: what a parent's painting invalidates in its children is painted
  // in the same pass, what a window invalidates in itself waits.
  std::vector<HWND> tree;
  // Collected first, since painting may create or destroy windows; registry order puts parents
  // before their children.
  for (const auto& [key, entry] : State().windows) {
    if (!entry.destroying && IsSelfOrDescendant(Handle(key), hwnd)) tree.push_back(Handle(key));
  }
  for (HWND window : tree) {
    const WindowEntry* entry = FindLive(window);
    // Looked up again because an earlier WM_PAINT may have destroyed this window.
    if (entry != nullptr && NeedsPainting(*entry)) SendMessage(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// Takes the update area and erase flag, clears them, paints a dirty frame, and invalidates the
// children under the area. The context may be null, which EndPaint accepts.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  WindowEntry* entry = FindLive(hwnd);
  if (entry == nullptr || paint == nullptr) return nullptr;
  // The handler gets the area and the window counts as painted from here:
  // what is invalidated while it paints waits for the next WM_PAINT.
  paint->fErase = entry->erase ? TRUE : FALSE;
  paint->rcPaint = entry->update;
  SetRectEmpty(&entry->update);
  entry->erase = false;
  if (std::exchange(entry->frameDirty, false)) PaintNonClientArea(hwnd);
  // Children are invalidated after the frame is painted and before the window paints, so
  // UpdateWindow paints them later in the same pass.
  InvalidateChildrenUnder(hwnd, paint->rcPaint);
  paint->hdc = CreateWindowContext(hwnd, WindowArea::kClient, &paint->rcPaint);
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  // Releases only a context BeginPaint actually made. The result tells whether the window is still
  // live.
  if (paint->hdc != nullptr) ReleaseDC(hwnd, paint->hdc);
  return FindLive(hwnd) != nullptr ? TRUE : FALSE;
}

// Null counts as empty, as does zero or negative width or height: (5,5)-(5,9) is empty.
BOOL IsRectEmpty(const RECT* rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE
                                                                                    : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  return rect != nullptr && ContainsPoint(*rect, point) ? TRUE : FALSE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (out == nullptr) return FALSE;
  if (a == nullptr || b == nullptr) {
    SetRectEmpty(out);
    return FALSE;
  }
  // An empty overlap is written as all zeros instead of the inverted rectangle, so callers can
  // test it with IsRectEmpty.
  const RECT result{std::max(a->left, b->left), std::max(a->top, b->top),
                    std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&result)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = result;
  return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (out == nullptr) return FALSE;
  // Empty inputs are left out of the bounding box instead of pulling it towards (0,0).
  const bool aEmpty = IsRectEmpty(a) != FALSE;
  const bool bEmpty = IsRectEmpty(b) != FALSE;
  if (aEmpty && bEmpty) {
    SetRectEmpty(out);
    return FALSE;
  }
  // Computed before writing: out may be a or b.
  RECT result;
  if (aEmpty) {
    result = *b;
  } else if (bEmpty) {
    result = *a;
  } else {
    result = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                  std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  *out = result;
  return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Each side moves outward by dx or dy, so the width grows by 2*dx; negative values shrink.
// Example: (10,10)-(20,20) with dx 2 becomes (8,10)-(22,20) when dy is 0.
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL EqualRect(const RECT* a, const RECT* b) {
  // A null on either side compares unequal, even when both are null.
  if (a == nullptr || b == nullptr) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right &&
                 a->bottom == b->bottom
             ? TRUE
             : FALSE;
}

// ---------------------------------------------------------------------------
// Focus and activation

HWND SetFocus(HWND hwnd) {
  // The new focus is stored before WM_KILLFOCUS, so GetFocus inside that handler already reports
  // it. Focusing a window activates its top-level window first.
  ThreadState& state = State();
  if (hwnd != nullptr && !IsWindow(hwnd)) return nullptr;
  const HWND previous = state.focus;
  if (hwnd == previous) return previous;
  state.focus = hwnd;
  if (previous != nullptr && IsWindow(previous)) {
    SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  if (hwnd != nullptr) {
    const HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != state.active) SetActiveWindow(root);
    // WM_ACTIVATE or WM_KILLFOCUS handlers may have moved the focus elsewhere; WM_SETFOCUS goes
    // out only if this window still has it.
    if (state.focus == hwnd) {
      SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
  }
  return previous;
}

HWND GetFocus() { return State().focus; }

// A child passed in activates its top-level window. Null deactivates everything. The old window
// gets WA_INACTIVE with the new one in lParam and loses any focus inside it before the new one
// gets WA_ACTIVE.
HWND SetActiveWindow(HWND hwnd) {
  ThreadState& state = State();
  if (hwnd != nullptr) {
    if (!IsWindow(hwnd)) return nullptr;
    hwnd = GetAncestor(hwnd, GA_ROOT);
  }
  const HWND previous = state.active;
  if (hwnd == previous) return previous;
  state.active = hwnd;
  if (previous != nullptr && IsWindow(previous)) {
    SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    if (state.focus != nullptr && IsSelfOrDescendant(state.focus, previous)) {
      SetFocus(nullptr);
    }
  }
  if (hwnd != nullptr) {
    SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  }
  return previous;
}

HWND GetActiveWindow() { return State().active; }

// The same as activation: there is only one program's windows to choose from.
BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

// The same handle as GetActiveWindow.
HWND GetForegroundWindow() { return State().active; }

// ---------------------------------------------------------------------------
// Observers and input pollers

void AddWindowObserver(WindowObserver* observer) {
  // Null and a second addition of the same observer are ignored; the pointer is not owned and must
  // be removed before it dies.
  auto& observers = State().observers;
  if (observer == nullptr ||
      std::find(observers.begin(), observers.end(), observer) != observers.end()) {
    return;
  }
  observers.push_back(observer);
}

void RemoveWindowObserver(WindowObserver* observer) {
  std::erase(State().observers, observer);
}

void NotifyWindowChanged(HWND hwnd, WindowEvent event) {
  // A copy: an observer may remove itself (or another) while it is called.
  const std::vector<WindowObserver*> observers = State().observers;
  for (WindowObserver* observer : observers) {
    // Observers removed during an earlier call in this walk are skipped; observers added during it
    // are not called this time.
    const auto& current = State().observers;
    if (std::find(current.begin(), current.end(), observer) != current.end()) {
      observer->WindowChanged(hwnd, event);
    }
  }
}

// Tokens count up from 1 and are never reused, so removing with an old token cannot hit a newer
// poller.
int AddInputPoller(InputPoller poller) {
  ThreadState& state = State();
  const int token = state.nextPollerToken++;
  state.pollers.push_back(Poller{token, std::move(poller)});
  return token;
}

void RemoveInputPoller(int token) {
  std::erase_if(State().pollers, [token](const Poller& p) { return p.token == token; });
}

void PollInput() {
  ThreadState& state = State();
  // Nested calls, such as a poller calling PeekMessage, return at once, as do calls with no
  // pollers.
  if (state.polling || state.pollers.empty()) return;
  struct PollingFlag {
    bool& flag;
    explicit PollingFlag(bool& f) : flag(f) { flag = true; }
    // Clears the flag even if a poller throws, so later calls still poll.
    ~PollingFlag() { flag = false; }
  } polling(state.polling);
  // A copy: a poller may add or remove pollers.
  std::vector<InputPoller> pollers;
  // The callables are copied, so a poller removed during this call still runs once.
  for (const Poller& p : state.pollers) pollers.push_back(p.poll);
  for (const InputPoller& poll : pollers) {
    if (poll) poll();
  }
}
