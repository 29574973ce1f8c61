// The desktop display through SDL2 (desktop.h).
//
// Sections: keys; the display's state; desktop windows (showing, geometry,
// presenting, the drag image); events; hooks and the responder; opening.
#include "platform/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/file_dialog.h"
#include "platform/image_list.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/ole.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The input poller looks at the desktop's events at most this often, so
// that the engine's frequent pumping costs little.
constexpr auto kPollInterval = std::chrono::milliseconds(8);
// How long GetMessage waits for an event before it looks again.
constexpr int kWaitMilliseconds = 250;

// ---------------------------------------------------------------------------
// Keys

WPARAM VirtualKeyOf(SDL_Keycode key) {
  // The letter, digit and F-key ranges are contiguous in both SDL and the platform, so an offset
  // maps them; SDL letters are lowercase and the platform's are uppercase, so SDLK_c becomes 'A' +
  // 2 = 'C'. Keys not listed give 0, and HandleKey drops those.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WPARAM>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<WPARAM>(key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_APPLICATION: return VK_APPS;
    default: return 0;
  }
}

// Whether a key, pressed without Ctrl or Alt, types text (which then comes
// as the desktop's text input).
bool TypesText(SDL_Keycode key, Uint16 modifiers) {
  // The range runs from the space up to just below SDLK_DELETE, which is the printable ASCII
  // keycodes. Ctrl and Alt combinations stay key presses so that shortcuts still reach the window.
  if ((modifiers & (KMOD_CTRL | KMOD_ALT)) != 0) return false;
  return key >= SDLK_SPACE && key < SDLK_DELETE;
}

bool IsEditWindow(HWND hwnd) {
  // This matches the platform's class name exactly. It is used both to route text input and to
  // hold back key presses that would duplicate it.
  return hwnd != nullptr && GetWindowClassName(hwnd) == "Edit";
}

// Decodes one code point of UTF-8 at *p (advancing it); 0 at the end or for
// a malformed sequence (which is skipped).
unsigned NextCodePoint(const char** p) {
  // The lead byte gives the length: below 0x80 is 1 byte, 110xxxxx is 2, 1110xxxx is 3 and
  // 11110xxx is 4. For example, 0xC3 0xA9 has length 2, giving code = 0xC3 & 0x1F = 3 and then (3
  // << 6) | 0x29 = 0xE9. A byte that starts no sequence is skipped alone and yields U+FFFD.
  const auto* s = reinterpret_cast<const unsigned char*>(*p);
  if (*s == 0) return 0;
  const int length = *s < 0x80 ? 1 : (*s >> 5) == 6 ? 2 : (*s >> 4) == 14 ? 3 : (*s >> 3) == 30 ? 4 : 0;
  if (length == 0) {
    ++*p;
    return 0xFFFD;
  }
  unsigned code = length == 1 ? *s : (*s & (0x7Fu >> length));
  for (int k = 1; k < length; ++k) {
    // A byte that is not a continuation ends the sequence early. Only k bytes are consumed, so
    // that byte is decoded next. A terminating 0 also fails this test, so a truncated sequence
    // never reads past the string.
    if ((s[k] & 0xC0) != 0x80) {
      *p += k;
      return 0xFFFD;
    }
    code = (code << 6) | (s[k] & 0x3Fu);
  }
  *p += length;
  return code;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// Where a window's client area lies on the screen and how large it is.
RECT ClientScreenRect(HWND hwnd) {
  // GetClientRect puts the client's top-left at 0, 0, so right and bottom are the size. Adding
  // them to the screen origin gives the client area in screen coordinates.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT client;
  GetClientRect(hwnd, &client);
  return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

}  // namespace

// ---------------------------------------------------------------------------
// The display's state

class DesktopDisplay::Impl final : private WindowObserver, private UserResponder {
 public:
  // Impl observes the platform's windows and answers for the user. Hook registers it for both, and
  // the destructor unregisters it.
  Impl() = default;
  ~Impl() override;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void Hook();
  double LastAppear() const { return m_lastAppearMs; }
  // Windows without a desktop window, including children, give 0.
  unsigned WindowId(HWND hwnd) const {
    auto it = m_shown.find(hwnd);
    return it == m_shown.end() ? 0 : SDL_GetWindowID(it->second.window);
  }

 private:
  // There is one entry per top-level platform window that has a desktop window.
  struct Shown {
    SDL_Window* window = nullptr;
    bool dirty = true;      // the surface changed since it was presented
    bool presented = false;  // it has been presented once
    // shownAt is set when the desktop window is made, and Present measures the first appearance
    // from it.
    Clock::time_point shownAt;
  };

  // Desktop windows
  Shown* Find(HWND hwnd);
  HWND WindowOf(Uint32 windowId) const;
  void Show(HWND hwnd);
  void Hide(HWND hwnd);
  void Forget(HWND hwnd);
  void SyncGeometry(HWND hwnd);
  void UpdateMinimumSize(HWND hwnd, Shown& shown);
  void SetIcon(HWND hwnd, SDL_Window* window);
  void Present(HWND hwnd, Shown& shown);
  void PresentDirty();
  void FollowDragImage();
  void FollowActivation();
  void FollowTextInput();

  // Events
  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKey(const SDL_KeyboardEvent& event);
  POINT ScreenPoint(Uint32 windowId, int x, int y) const;
  void PumpPending();
  bool Wait(int milliseconds);

  // WindowObserver
  void WindowChanged(HWND hwnd, WindowEvent event) override;

  // UserResponder
  int AnswerMessageBox(const MessageBoxInfo& box) override { return RunMessageBoxWindow(box); }
  UINT ChooseMenuItem(const MenuInfo& menu) override { return TrackMenuWindow(menu); }
  int AnswerFileDialog(const FileDialogInfo& dialog, std::string* path) override {
    return RunFileDialogWindow(dialog, path);
  }
  bool DragIdle() override;

  // Each entry owns its SDL window. Forget or the destructor destroys it.
  std::map<HWND, Shown> m_shown;
  // The drag window is made lazily by FollowDragImage and destroyed as soon as no drag image
  // shows.
  SDL_Window* m_dragWindow = nullptr;
  // This is where the drag window was last placed, so it only moves when the pointer has moved.
  POINT m_dragAt{};
  HWND m_active = nullptr;  // the active window as last followed
  bool m_textInput = false;
  // Collected between SDL_DROPBEGIN and SDL_DROPCOMPLETE.
  std::vector<std::string> m_drop;  // files of a drop under way
  // The input poller skips pumping when less than kPollInterval has passed since this time.
  Clock::time_point m_lastPoll;
  // -1 until some window has been presented for the first time.
  double m_lastAppearMs = -1;
  // The handle from AddInputPoller, kept so the destructor can remove the poller.
  int m_poller = 0;
  // The responder in place before Hook, restored on destruction.
  UserResponder* m_previousResponder = nullptr;
  // System cursors are made once per id and freed in the destructor.
  std::map<int, SDL_Cursor*> m_cursors;
  // Only a hooked Impl unhooks, so an Impl destroyed before Hook leaves the platform's hooks
  // alone.
  bool m_hooked = false;
};

// Unhooking comes first so no callback reaches this object while its windows are destroyed. All
// SDL windows and cursors are released before the video subsystem is quit.
DesktopDisplay::Impl::~Impl() {
  if (m_hooked) {
    RemoveInputPoller(m_poller);
    SetMessageSource(nullptr);
    RemoveWindowObserver(this);
    SetSurfaceChangedHook(nullptr);
    SetCursorHook(nullptr);
    SetTickSource(nullptr);
    SetUserResponder(m_previousResponder);
  }
  for (auto& [hwnd, shown] : m_shown) SDL_DestroyWindow(shown.window);
  m_shown.clear();
  if (m_dragWindow != nullptr) SDL_DestroyWindow(m_dragWindow);
  for (auto& [id, cursor] : m_cursors) SDL_FreeCursor(cursor);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---------------------------------------------------------------------------
// Desktop windows

DesktopDisplay::Impl::Shown* DesktopDisplay::Impl::Find(HWND hwnd) {
  auto it = m_shown.find(hwnd);
  return it == m_shown.end() ? nullptr : &it->second;
}

// This is a linear search over the shown windows. The drag window is not in m_shown, so its events
// map to null and are ignored.
HWND DesktopDisplay::Impl::WindowOf(Uint32 windowId) const {
  for (const auto& [hwnd, shown] : m_shown) {
    if (SDL_GetWindowID(shown.window) == windowId) return hwnd;
  }
  return nullptr;
}

// Only visible top-level windows get a desktop window. A known one is shown again and marked
// dirty, so the next PresentDirty redraws it.
void DesktopDisplay::Impl::Show(HWND hwnd) {
  if (GetParent(hwnd) != nullptr || !IsWindowVisible(hwnd)) return;
  if (Shown* shown = Find(hwnd)) {
    SDL_ShowWindow(shown->window);
    shown->dirty = true;
    return;
  }
  // The window is created hidden so its icon, minimum size and owner are in place before it
  // appears. It is sized to the client area, at least 1 by 1.
  const DWORD style = GetWindowStyle(hwnd);
  const bool menu = GetWindowClassName(hwnd) == kPopupMenuClassName;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if ((style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
  // WS_CAPTION has two bits, and only a window with both gets the window manager's frame.
  if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if (menu) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
  const RECT client = ClientScreenRect(hwnd);
  SDL_Window* window =
      SDL_CreateWindow(GetWindowTextString(hwnd).c_str(), client.left, client.top,
                       std::max<int>(1, Width(client)), std::max<int>(1, Height(client)), flags);
  if (window == nullptr) return;
  // The entry is inserted only after creation succeeded. A failed creation leaves no entry, so a
  // later kShown tries again.
  Shown& shown = m_shown[hwnd];
  shown.window = window;
  shown.shownAt = Clock::now();
  SetIcon(hwnd, window);
  UpdateMinimumSize(hwnd, shown);
  // An owned window stays above its owner.
  if (const HWND owner = GetWindowOwner(hwnd)) {
    // The owner's root is looked up because only top-level windows have desktop windows.
    if (Shown* ownerShown = Find(GetAncestor(owner, GA_ROOT))) {
      SDL_SetWindowModalFor(window, ownerShown->window);
    }
  }
  SDL_ShowWindow(window);
  // A popup menu is neither raised nor recorded as active.
  if (hwnd == GetActiveWindow() && !menu) {
    SDL_RaiseWindow(window);
    m_active = hwnd;
  }
}

void DesktopDisplay::Impl::Hide(HWND hwnd) {
  if (Shown* shown = Find(hwnd)) SDL_HideWindow(shown->window);
}

// Clearing m_active makes FollowActivation follow the next active window even if its handle is
// reused.
void DesktopDisplay::Impl::Forget(HWND hwnd) {
  auto it = m_shown.find(hwnd);
  if (it == m_shown.end()) return;
  SDL_DestroyWindow(it->second.window);
  m_shown.erase(it);
  if (m_active == hwnd) m_active = nullptr;
}

// The desktop window takes the platform window's client rectangle, unless
// it has it already (the change came from the desktop).
void DesktopDisplay::Impl::SyncGeometry(HWND hwnd) {
  // Size and position are set only when they differ, so a change the desktop itself reported is
  // not echoed back to it. The minimum size is recomputed after every change.
  Shown* shown = Find(hwnd);
  if (shown == nullptr) return;
  const RECT client = ClientScreenRect(hwnd);
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  SDL_GetWindowPosition(shown->window, &x, &y);
  SDL_GetWindowSize(shown->window, &w, &h);
  if (w != Width(client) || h != Height(client)) {
    SDL_SetWindowSize(shown->window, std::max<int>(1, Width(client)),
                      std::max<int>(1, Height(client)));
  }
  if (x != client.left || y != client.top) SDL_SetWindowPosition(shown->window, client.left, client.top);
  UpdateMinimumSize(hwnd, *shown);
  shown->dirty = true;
}

// A window that can be resized gets the smallest client area it allows:
// what its answer to WM_SIZING makes of a rectangle of no size.
void DesktopDisplay::Impl::UpdateMinimumSize(HWND hwnd, Shown& shown) {
  // The frame is the window rectangle minus the client area. For example, a 200x150 window with a
  // 190x120 client has a 10x30 frame. If the window grows the empty proposal to 100x80, the
  // minimum client size is 90x50.
  if ((GetWindowStyle(hwnd) & WS_THICKFRAME) == 0) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  const RECT client = ClientScreenRect(hwnd);
  const LONG frameWidth = Width(window) - Width(client);
  const LONG frameHeight = Height(window) - Height(client);
  RECT smallest{window.left, window.top, window.left, window.top};
  SendMessage(hwnd, WM_SIZING, static_cast<WPARAM>(WMSZ_BOTTOMRIGHT),
              reinterpret_cast<LPARAM>(&smallest));
  SDL_SetWindowMinimumSize(shown.window, std::max<int>(1, Width(smallest) - frameWidth),
                           std::max<int>(1, Height(smallest) - frameHeight));
}

void DesktopDisplay::Impl::SetIcon(HWND hwnd, SDL_Window* window) {
  // Only the small icon is asked for. The surface borrows pixels, so it is freed before pixels
  // goes out of scope.
  auto icon = reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_SMALL, 0));
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  if (icon == nullptr || !GetIconPixels(icon, &width, &height, &pixels)) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// Copies the client part of the window's surface to the desktop window.
void DesktopDisplay::Impl::Present(HWND hwnd, Shown& shown) {
  // The surface holds the whole window, frame included, as 24-bit BGR rows of stride bytes. For
  // example, with the window at 100, 100, the client at 104, 130 and a 300x200 surface, left is 4
  // and top is 30. A 292x166 client then gives width min(292, 296) = 292 and height min(166, 170)
  // = 166.
  SurfacePixels pixels;
  if (!PeekWindowSurface(hwnd, &pixels)) return;
  SDL_Surface* target = SDL_GetWindowSurface(shown.window);
  if (target == nullptr) return;
  RECT window;
  GetWindowRect(hwnd, &window);
  const RECT client = ClientScreenRect(hwnd);
  const int left = std::clamp<int>(client.left - window.left, 0, pixels.width);
  const int top = std::clamp<int>(client.top - window.top, 0, pixels.height);
  const int width = std::min<int>(Width(client), pixels.width - left);
  const int height = std::min<int>(Height(client), pixels.height - top);
  if (width <= 0 || height <= 0) return;
  // The source surface points into the platform's pixels without its own copy. The cast only
  // satisfies SDL's signature, and the blit reads those pixels and converts them to the window's
  // format.
  auto* first = const_cast<unsigned char*>(pixels.bgr + top * pixels.stride + left * 3);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      first, width, height, 24, static_cast<int>(pixels.stride), SDL_PIXELFORMAT_BGR24);
  if (source == nullptr) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(shown.window);
  // dirty is cleared only after a complete copy, so a failed peek or an empty area is retried at
  // the next PresentDirty.
  shown.dirty = false;
  if (!shown.presented) {
    shown.presented = true;
    m_lastAppearMs =
        std::chrono::duration<double, std::milli>(Clock::now() - shown.shownAt).count();
  }
}

// Hidden windows stay dirty until they show again. The drag window is brought up to date on every
// pass.
void DesktopDisplay::Impl::PresentDirty() {
  for (auto& [hwnd, shown] : m_shown) {
    if (shown.dirty && IsWindowVisible(hwnd)) Present(hwnd, shown);
  }
  FollowDragImage();
}

// The drag image of a drag of cells, in a borderless window of its own at
// the pointer; its transparent pixels are left out of the window's shape
// where the display can shape windows.
void DesktopDisplay::Impl::FollowDragImage() {
  // The drag window is destroyed whenever no drag image shows. If creation fails it stays null, so
  // the next call tries again.
  DragImageInfo info;
  if (!GetDragImageInfo(&info) || !info.shown) {
    if (m_dragWindow != nullptr) {
      SDL_DestroyWindow(m_dragWindow);
      m_dragWindow = nullptr;
    }
    return;
  }
  if (m_dragWindow == nullptr) {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    if (!GetDragImagePixels(&width, &height, &argb)) return;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (image == nullptr) return;
    const Uint32 flags = SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
    m_dragWindow = SDL_CreateShapedWindow("", info.screenTopLeft.x, info.screenTopLeft.y,
                                          static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), flags);
    if (m_dragWindow != nullptr) {
      SDL_WindowShapeMode mode;
      // With a cutoff of 1, only pixels with alpha 0 fall outside the window's shape.
      mode.mode = ShapeModeBinarizeAlpha;
      mode.parameters.binarizationCutoff = 1;
      SDL_SetWindowShape(m_dragWindow, image, &mode);
    } else {
      // Where shaped windows cannot be made, the image appears in an ordinary borderless window,
      // transparent pixels included.
      m_dragWindow = SDL_CreateWindow("", info.screenTopLeft.x, info.screenTopLeft.y, width,
                                      height, flags | SDL_WINDOW_BORDERLESS);
    }
    if (m_dragWindow != nullptr) {
      SDL_ShowWindow(m_dragWindow);
      if (SDL_Surface* target = SDL_GetWindowSurface(m_dragWindow)) {
        SDL_BlitSurface(image, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(m_dragWindow);
      }
      m_dragAt = info.screenTopLeft;
    }
    SDL_FreeSurface(image);
    return;
  }
  if (m_dragAt.x != info.screenTopLeft.x || m_dragAt.y != info.screenTopLeft.y) {
    SDL_SetWindowPosition(m_dragWindow, info.screenTopLeft.x, info.screenTopLeft.y);
    m_dragAt = info.screenTopLeft;
  }
}

// A window the platform activates comes to the front with the keyboard.
void DesktopDisplay::Impl::FollowActivation() {
  // m_active holds the window last followed, so a window is raised once per change of activation
  // rather than on every pump.
  const HWND active = GetActiveWindow();
  if (active == m_active) return;
  m_active = active;
  Shown* shown = Find(active);
  if (shown == nullptr || GetWindowClassName(active) == kPopupMenuClassName) return;
  SDL_RaiseWindow(shown->window);
}

// Text input is on while an edit control that takes typing has the focus.
void DesktopDisplay::Impl::FollowTextInput() {
  // SDL text input is started or stopped only when the wanted state changes.
  const HWND focus = GetFocus();
  const bool wanted = IsEditWindow(focus) && (GetWindowStyle(focus) & ES_READONLY) == 0;
  if (wanted == m_textInput) return;
  m_textInput = wanted;
  if (wanted) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

// ---------------------------------------------------------------------------
// Events

POINT DesktopDisplay::Impl::ScreenPoint(Uint32 windowId, int x, int y) const {
  // A window id that is not known leaves the point in client coordinates unchanged.
  POINT point{x, y};
  if (const HWND hwnd = WindowOf(windowId)) ClientToScreen(hwnd, &point);
  return point;
}

void DesktopDisplay::Impl::HandleWindowEvent(const SDL_WindowEvent& event) {
  // An event for an unknown window, such as the drag window, finds no entry and is ignored.
  const HWND hwnd = WindowOf(event.windowID);
  Shown* shown = Find(hwnd);
  if (shown == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      shown->dirty = true;
      break;
    case SDL_WINDOWEVENT_MOVED: {
      const RECT client = ClientScreenRect(hwnd);
      // SDL reports the client area's new position. The platform window moves by the same
      // difference, so the frame keeps its place around the client. For example, a client moved
      // from 104 to 204 moves the window 100 to the right. When nothing differs, as after
      // SyncGeometry, nothing is sent back.
      if (client.left == event.data1 && client.top == event.data2) break;
      RECT window;
      GetWindowRect(hwnd, &window);
      SetWindowPos(hwnd, nullptr, window.left + event.data1 - client.left,
                   window.top + event.data2 - client.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The proposed window rectangle grows by the change in client size, and SizeWindowAsUser
      // then applies the window's own limits.
      const RECT client = ClientScreenRect(hwnd);
      if (Width(client) != event.data1 || Height(client) != event.data2) {
        RECT window;
        GetWindowRect(hwnd, &window);
        RECT proposed = window;
        proposed.right += event.data1 - Width(client);
        proposed.bottom += event.data2 - Height(client);
        SizeWindowAsUser(hwnd, WMSZ_BOTTOMRIGHT, proposed);
        // The window may have kept a size of its own (its minimum).
        SyncGeometry(hwnd);
      }
      // The entry is looked up again because the calls above can erase it, for example when the
      // window is destroyed while sizing. After that, shown would point at nothing.
      if (Shown* again = Find(hwnd)) again->dirty = true;
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      // A disabled window (under a modal one) refuses its close button.
      if (AcceptsInput(hwnd)) PostMessage(hwnd, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // m_active is updated here so FollowActivation does not raise the window a second time.
      if (AcceptsInput(hwnd)) {
        if (GetActiveWindow() != hwnd && GetWindowClassName(hwnd) != kPopupMenuClassName) {
          SetActiveWindow(hwnd);
        }
        m_active = GetActiveWindow();
      } else if (Shown* front = Find(GetActiveWindow())) {
        // The person reached for a window that waits for another: that
        // one comes to the front.
        SDL_RaiseWindow(front->window);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Another program has the keyboard: a popup menu closes.
      if (SDL_GetKeyboardFocus() == nullptr && GetCapture() != nullptr) {
        PostMessage(GetCapture(), WM_CANCELMODE, 0, 0);
      }
      break;
    default:
      break;
  }
}

void DesktopDisplay::Impl::HandleKey(const SDL_KeyboardEvent& event) {
  // Unmapped keys are dropped before any other test.
  const WPARAM key = VirtualKeyOf(event.keysym.sym);
  if (key == 0) return;
  const bool down = event.type == SDL_KEYDOWN;
  // Typing into an edit control comes as text input instead.
  if (IsEditWindow(GetFocus()) && TypesText(event.keysym.sym, event.keysym.mod)) return;
  if (down) {
    PostKeyDown(key);
  } else {
    PostKeyUp(key);
  }
}

// This routes each SDL event to the platform's raw input in screen coordinates, or to the window
// it concerns.
void DesktopDisplay::Impl::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_MOUSEMOTION:
      // Motion over a window with no entry, such as the drag window, is not posted.
      if (WindowOf(event.motion.windowID) != nullptr) {
        PostMouseMove(ScreenPoint(event.motion.windowID, event.motion.x, event.motion.y));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& button = event.button;
      // Only the left and right buttons are passed on; other buttons are dropped.
      if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT) break;
      HWND hwnd = WindowOf(button.windowID);
      POINT point = ScreenPoint(button.windowID, button.x, button.y);
      if (hwnd == nullptr) {
        // A click that came before the pointer was known to have entered
        // a window: where the pointer is on the screen tells.
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        point = POINT{x, y};
        hwnd = WindowFromPoint(point);
        // A click outside every shown top-level window is dropped.
        if (hwnd == nullptr || Find(GetAncestor(hwnd, GA_ROOT)) == nullptr) break;
        hwnd = GetAncestor(hwnd, GA_ROOT);
      }
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // The window clicked is the one in front, whatever the platform's
      // order of windows says.
      if (down && GetCapture() == nullptr && AcceptsInput(hwnd) && GetActiveWindow() != hwnd &&
          GetWindowClassName(hwnd) != kPopupMenuClassName) {
        SetActiveWindow(hwnd);
      }
      PostMouseButton(button.button == SDL_BUTTON_LEFT ? MouseButton::kLeft : MouseButton::kRight,
                      down, point);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(event.key);
      break;
    case SDL_TEXTINPUT: {
      // Text reaches only an edit control with the focus. Each code point becomes one WM_CHAR with
      // a repeat count of 1.
      const HWND focus = GetFocus();
      if (!IsEditWindow(focus)) break;
      const char* text = event.text.text;
      while (const unsigned code = NextCodePoint(&text)) PostMessage(focus, WM_CHAR, code, 1);
      break;
    }
    case SDL_DROPBEGIN:
      // A new drop starts with an empty list.
      m_drop.clear();
      break;
    case SDL_DROPFILE:
      // SDL allocates each path; the string is copied into m_drop and then freed with SDL_free.
      if (event.drop.file != nullptr) {
        m_drop.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_DROPTEXT:
      // Dropped text is not delivered, but its string is still freed.
      SDL_free(event.drop.file);
      break;
    case SDL_DROPCOMPLETE: {
      // SDL tells neither where the drop was nor anything while the files
      // were held over the window: the drop goes where the pointer is now.
      const HWND hwnd = WindowOf(event.drop.windowID);
      // The list is moved out and then cleared, because a moved-from vector has no guaranteed
      // contents and the next drop must start empty.
      std::vector<std::string> files = std::move(m_drop);
      m_drop.clear();
      if (hwnd == nullptr || files.empty()) break;
      int globalX = 0;
      int globalY = 0;
      // The pointer's global position minus the desktop window's position is a client point.
      // ScreenPoint turns that back into the platform's screen coordinates. hwnd came from
      // WindowOf, so m_shown already has its entry.
      SDL_GetGlobalMouseState(&globalX, &globalY);
      int windowX = 0;
      int windowY = 0;
      SDL_GetWindowPosition(m_shown[hwnd].window, &windowX, &windowY);
      DeliverFileDrop(ScreenPoint(event.drop.windowID, globalX - windowX, globalY - windowY),
                      files);
      break;
    }
    default:
      break;
  }
}

// Every queued event is handled before activation and text input are followed once. The time is
// then recorded for the poller's throttle.
void DesktopDisplay::Impl::PumpPending() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  FollowActivation();
  FollowTextInput();
  m_lastPoll = Clock::now();
}

// Presents what changed, then waits up to milliseconds for the person.
bool DesktopDisplay::Impl::Wait(int milliseconds) {
  FollowActivation();
  PresentDirty();
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds) != 0) Handle(event);
  PumpPending();
  PresentDirty();
  return true;
}

// Waiting one tick step and notifying tick observers keeps timers running during a drag.
bool DesktopDisplay::Impl::DragIdle() {
  Wait(static_cast<int>(kTickStep));
  NotifyTickObservers();
  // A release the desktop never reported (outside every window) ends the
  // drag where the pointer is.
  int x = 0;
  int y = 0;
  // The release is posted only when SDL sees the left button up while the platform still has it
  // down, and no message is pending. A release already queued is therefore not posted twice.
  if ((SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) == 0 &&
      GetAsyncKeyState(static_cast<int>(VK_LBUTTON)) < 0 && PendingMessageCount() == 0) {
    POINT point;
    GetCursorPos(&point);
    PostMouseButton(MouseButton::kLeft, false, point);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Hooks

void DesktopDisplay::Impl::WindowChanged(HWND hwnd, WindowEvent event) {
  // Child windows are drawn into their top-level window's surface, so only top-level windows
  // matter here.
  if (GetParent(hwnd) != nullptr) return;
  switch (event) {
    case WindowEvent::kCreated:
    // For kCreated, Show does nothing unless the window is already visible.
    case WindowEvent::kShown:
      Show(hwnd);
      break;
    case WindowEvent::kHidden:
      Hide(hwnd);
      break;
    case WindowEvent::kDestroying:
      Forget(hwnd);
      break;
    case WindowEvent::kTextChanged:
      if (Shown* shown = Find(hwnd)) {
        SDL_SetWindowTitle(shown->window, GetWindowTextString(hwnd).c_str());
      }
      break;
    case WindowEvent::kMoved:
      SyncGeometry(hwnd);
      break;
    default:
      break;
  }
}

// The previous responder is kept so the destructor can restore it.
void DesktopDisplay::Impl::Hook() {
  m_lastPoll = Clock::now();
  AddWindowObserver(this);
  m_previousResponder = SetUserResponder(this);
  // The message source answers false once no shown window is visible, so GetMessage and modal
  // loops end instead of waiting forever.
  SetMessageSource([this] {
    // Nothing can arrive once no window shows.
    const bool any = std::any_of(m_shown.begin(), m_shown.end(),
                                 [](const auto& entry) { return IsWindowVisible(entry.first); });
    return any && Wait(kWaitMilliseconds);
  });
  // The poller runs on every PeekMessage but pumps at most once per kPollInterval.
  m_poller = AddInputPoller([this] {
    if (Clock::now() - m_lastPoll < kPollInterval) return;
    PumpPending();
    PresentDirty();
  });
  // The hook only marks the window dirty. Presenting happens at the next pump or wait.
  SetSurfaceChangedHook([this](HWND top) {
    if (Shown* shown = Find(top)) shown->dirty = true;
  });
  SetCursorHook([this](HCURSOR cursor) {
    // Only the wait and no cursors are told apart, and every other cursor shows as the arrow.
    const SDL_SystemCursor id = cursor == LoadCursor(nullptr, IDC_WAIT) ? SDL_SYSTEM_CURSOR_WAIT
                                : cursor == LoadCursor(nullptr, IDC_NO) ? SDL_SYSTEM_CURSOR_NO
                                                                        : SDL_SYSTEM_CURSOR_ARROW;
    SDL_Cursor*& shape = m_cursors[static_cast<int>(id)];
    if (shape == nullptr) shape = SDL_CreateSystemCursor(id);
    if (shape != nullptr) SDL_SetCursor(shape);
  });
  // The start time is captured once. Ticks are kTickCountStart plus the milliseconds since then,
  // and they wrap as a DWORD does.
  const auto start = Clock::now();
  SetTickSource([start] {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return static_cast<DWORD>(kTickCountStart + static_cast<DWORD>(elapsed));
  });
  // m_hooked is set last, so the destructor unhooks only after every hook above is in place.
  m_hooked = true;
}

// ---------------------------------------------------------------------------
// Opening

namespace {
// Open sets this flag and the destructor clears it, so only one display is open at a time.
bool g_open = false;
}  // namespace

bool DesktopDisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as naming no display.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

DWORD DeliverFileDrop(POINT screenPoint, const std::vector<std::string>& paths) {
  // If the block cannot be made, the drop is refused with DROPEFFECT_NONE.
  HGLOBAL block = MakeFileDropBlock(paths, false);
  if (block == nullptr) return DROPEFFECT_NONE;
  COleDataSource data;
  data.CacheGlobalData(CF_HDROP, block);
  ExternalDrag drag(data, DROPEFFECT_COPY);
  // The drag moves to the point before dropping there, as a drag from the file manager would.
  drag.MoveTo(screenPoint);
  return drag.Drop(screenPoint);
}

DesktopDisplay::DesktopDisplay(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DesktopDisplay::~DesktopDisplay() {
  // The Impl is unhooked and gone before g_open is cleared, so a new Open never overlaps the old
  // hooks.
  m_impl.reset();
  g_open = false;
}

double DesktopDisplay::LastAppearMilliseconds() const { return m_impl->LastAppear(); }

unsigned DesktopDisplay::DesktopWindowId(HWND hwnd) const { return m_impl->WindowId(hwnd); }

std::unique_ptr<DesktopDisplay> DesktopDisplay::Open(std::string* error) {
  if (g_open) {
    *error = "a display is open already";
    return nullptr;
  }
  // Ctrl-C in the terminal ends the program as it always does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The platform decides which window closing ends the program.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A click that activates a window also acts on it, as on the platform.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The hints are set before the video subsystem starts. This one leaves the compositor on for the
  // desktop windows.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open the display: ") + SDL_GetError();
    return nullptr;
  }
  // Drops of files are switched on explicitly, so they arrive as events.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  // m_textInput starts false, so SDL's text input is stopped here to match it.
  SDL_StopTextInput();
  auto impl = std::make_unique<Impl>();
  impl->Hook();
  g_open = true;
  // The constructor is private, so new is used in place of make_unique.
  return std::unique_ptr<DesktopDisplay>(new DesktopDisplay(std::move(impl)));
}
