/*
 * Tests the desktop bridge that shows the platform's windows through SDL, run on the dummy video
 * driver. A window gets an SDL window only while it is shown, placed and sized over its client
 * area; SDL events pushed into SDL's queue come back as window messages once Settle has let the
 * display take them and pumped the queue. File drops are covered twice: through DeliverFileDrop at
 * a screen point and through SDL drop events at the pointer, each reaching a registered
 * COleDropTarget in its client coordinates. The fixture opens one DesktopDisplay per test and
 * destroys the test's windows before closing it; the Seen records a window procedure writes to
 * live in a deque so that they stay valid.
 */
#include "platform/desktop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/ole.h"
#include "platform/window.h"

namespace {

// A drop target that takes files anywhere and keeps every list dropped.
class FileCatcher : public COleDropTarget {
 public:
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, POINT) override {
    return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  // The block starts with a DROPFILES header whose pFiles is the byte offset of the name list; the
  // names are NUL-terminated one after another and the list ends with an empty name, so "a\0b\0\0"
  // gives {"a", "b"}.
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, POINT point) override {
    HGLOBAL block = data->GetGlobalData(CF_HDROP);
    if (block == nullptr) return FALSE;
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    DROPFILES head;
    // The header is copied out of the locked bytes rather than read in place.
    std::memcpy(&head, bytes, sizeof head);
    std::vector<std::string> names;
    for (const char* name = bytes + head.pFiles; *name != '\0'; name += std::strlen(name) + 1) {
      names.emplace_back(name);
    }
    GlobalUnlock(block);
    // The names are copied into std::string before the block is unlocked and freed, so nothing
    // points into it afterwards.
    GlobalFree(block);
    drops.push_back(names);
    points.push_back(point);
    return TRUE;
  }
  std::vector<std::vector<std::string>> drops;
  std::vector<POINT> points;
};

// What a top-level test window was sent.
struct Seen {
  std::vector<UINT> messages;
  LPARAM lastButtonDown = 0;
  LONG minimumWidth = 0;  // WM_SIZING keeps the window at least this wide
};

// The procedure records every message in Seen. WM_CLOSE is swallowed so the window survives for
// later checks, WM_SIZING widens a proposed window rectangle that is narrower than minimumWidth,
// and WM_PAINT fills the client area with the red that the surface check reads back.
HWND MakeWindow(Seen* seen, DWORD style, RECT rect) {
  WindowDesc desc;
  desc.style = style;
  desc.rect = rect;
  desc.text = "Test";
  // The lambda keeps a raw pointer to Seen, so the record must outlive the window.
  desc.proc = [seen](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    seen->messages.push_back(message);
    if (message == WM_LBUTTONDOWN) seen->lastButtonDown = lParam;
    if (message == WM_CLOSE) return 0;  // recorded, and the window stays
    if (message == WM_SIZING) {
      auto* proposed = reinterpret_cast<RECT*>(lParam);
      if (proposed->right - proposed->left < seen->minimumWidth) {
        proposed->right = proposed->left + seen->minimumWidth;
      }
      return TRUE;
    }
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      HBRUSH red = CreateSolidBrush(RGB(220, 10, 10));
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, red);
      DeleteObject(red);
      EndPaint(hwnd, &paint);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  return CreatePlatformWindow(std::move(desc));
}

bool Saw(const Seen& seen, UINT message) {
  for (UINT m : seen.messages) {
    if (m == message) return true;
  }
  return false;
}

class DesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set before Open so SDL picks the dummy driver and no real screen is needed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ResetInputState();
    std::string error;
    m_display = DesktopDisplay::Open(&error);
    ASSERT_NE(m_display, nullptr) << error;
  }
  void TearDown() override {
    // Windows are destroyed while the display is still open; the display goes last.
    for (HWND hwnd : m_windows) DestroyWindow(hwnd);
    m_display.reset();
  }

  HWND Window(Seen* seen, DWORD style, RECT rect) {
    HWND hwnd = MakeWindow(seen, style, rect);
    m_windows.push_back(hwnd);
    return hwnd;
  }

  // Null when the window has no desktop window, as for a hidden one, whose id is 0.
  SDL_Window* Shown(HWND hwnd) {
    return SDL_GetWindowFromID(m_display->DesktopWindowId(hwnd));
  }

  // Lets the display take its events and the queue be handled, as a
  // message loop does between two acts of the person.
  static void Settle() {
    // Three rounds of a 12 ms sleep followed by draining the queue; a message posted while one
    // round is handled is dispatched in the next.
    for (int round = 0; round < 3; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(12));
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }

  // Pushes the event into SDL's queue, where the display picks it up as if the window manager had
  // sent it.
  static void PushWindowEvent(SDL_Window* window, Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
  }

  std::unique_ptr<DesktopDisplay> m_display;
  std::vector<HWND> m_windows;
  // A deque never moves its elements on emplace_back, so the Seen references and pointers given to
  // earlier windows stay valid when a later test adds one.
  std::deque<Seen> m_seen;  // outlives the windows that write to it
};

// The caption and thick frame give the window a non-client border, so its client area is smaller
// than the rectangle it is created with.
constexpr DWORD kFramed = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

// No DesktopDisplay here: DeliverFileDrop is called directly with a screen point and returns the
// drop effect.
TEST(FileDropTest, EveryFileOfADropArrivesInOneListWhereThePointerIs) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(WS_POPUP | WS_VISIBLE, "Top", RECT{100, 100, 400, 300}, nullptr));
  CWnd target;
  ASSERT_TRUE(target.CreateEx(WS_CHILD | WS_VISIBLE, "", RECT{50, 50, 150, 150}, &top));
  FileCatcher catcher;
  ASSERT_TRUE(catcher.Register(&target));

  struct Case {
    POINT screen;
    DWORD effect;
    std::size_t drops;
  };
  // Top is an unframed popup at (100,100) and the target a child at (50,50) inside it, so the
  // target's client origin is at screen (150,150) and (170,180) maps to (20,30); (120,120) lies in
  // the top window but not over the target.
  const Case cases[] = {
      {{170, 180}, DROPEFFECT_COPY, 1},  // over the target: its client point 20, 30
      {{120, 120}, DROPEFFECT_NONE, 0},  // over the window beside it
      {{900, 700}, DROPEFFECT_NONE, 0},  // over no window
  };
  for (const Case& c : cases) {
    catcher.drops.clear();
    catcher.points.clear();
    EXPECT_EQ(DeliverFileDrop(c.screen, {"/photos/a.jpg", "/photos/b c.jpg", "/photos/č.jpg"}),
              c.effect);
    ASSERT_EQ(catcher.drops.size(), c.drops);
    if (c.drops == 1) {
      EXPECT_EQ(catcher.drops[0],
                (std::vector<std::string>{"/photos/a.jpg", "/photos/b c.jpg", "/photos/č.jpg"}));
      EXPECT_EQ(catcher.points[0].x, 20);
      EXPECT_EQ(catcher.points[0].y, 30);
    }
  }
  top.DestroyWindow();
}

TEST_F(DesktopTest, AWindowThatShowsGetsADesktopWindowWhereItsClientAreaIs) {
  Seen& seen = m_seen.emplace_back();
  HWND hwnd = Window(&seen, kFramed, RECT{100, 80, 420, 330});
  EXPECT_EQ(m_display->DesktopWindowId(hwnd), 0u) << "hidden windows are not on the screen";
  ShowWindow(hwnd, SW_SHOW);
  SDL_Window* window = Shown(hwnd);
  ASSERT_NE(window, nullptr);
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  // The SDL window covers only the client area: its position is the client origin on screen and
  // its size the client size, with no frame.
  EXPECT_EQ(x, origin.x);
  EXPECT_EQ(y, origin.y);
  EXPECT_EQ(w, client.right);
  EXPECT_EQ(h, client.bottom);

  // The platform moves and sizes it: the desktop window follows.
  SetWindowPos(hwnd, nullptr, 150, 90, 300, 200, SWP_NOZORDER);
  ClientToScreen(hwnd, &(origin = POINT{0, 0}));
  GetClientRect(hwnd, &client);
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}),
            (std::vector<int>{origin.x, origin.y, static_cast<int>(client.right),
                              static_cast<int>(client.bottom)}));

  // Its surface's client part is what the desktop window presents.
  Settle();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  Uint8 r = 0, g = 0, b = 0;
  const auto* row = static_cast<const Uint8*>(surface->pixels) + 10 * surface->pitch;
  Uint32 pixel = 0;
  std::memcpy(&pixel, row + 10 * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{220, 10, 10}));

  SetWindowText(hwnd, "Renamed");
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Renamed");
  ShowWindow(hwnd, SW_HIDE);
  // Hiding keeps the SDL window but flags it hidden; after DestroyWindow the window has no desktop
  // id.
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
  DestroyWindow(hwnd);
  EXPECT_EQ(m_display->DesktopWindowId(hwnd), 0u);
}

TEST_F(DesktopTest, ClicksArriveInClientCoordinatesAndTheCloseButtonAsWmClose) {
  Seen& seen = m_seen.emplace_back();
  HWND hwnd = Window(&seen, kFramed | WS_VISIBLE, RECT{100, 80, 420, 330});
  SDL_Window* window = Shown(hwnd);
  ASSERT_NE(window, nullptr);
  // Since the SDL window is exactly the client area, SDL's (37,21) arrives unchanged as the client
  // point in WM_LBUTTONDOWN's lParam.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 37;
    event.button.y = 21;
    SDL_PushEvent(&event);
  }
  Settle();
  ASSERT_TRUE(Saw(seen, WM_LBUTTONDOWN));
  EXPECT_EQ(seen.lastButtonDown, MAKELPARAM(37, 21));

  PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
  Settle();
  EXPECT_TRUE(Saw(seen, WM_CLOSE));

  // A disabled window (under a modal one) refuses it.
  seen.messages.clear();
  // With the window disabled, the same close event is dropped before it reaches the procedure.
  EnableWindow(hwnd, FALSE);
  PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
  Settle();
  EXPECT_FALSE(Saw(seen, WM_CLOSE));
}

TEST_F(DesktopTest, AResizeByTheWindowManagerKeepsTheWindowsMinimumSize) {
  Seen& seen = m_seen.emplace_back();
  // minimumWidth is an outer width, because WM_SIZING proposes window rectangles; the SDL minimum
  // is the matching client width, 300 minus the horizontal frame that AdjustWindowRect adds to an
  // empty rectangle.
  seen.minimumWidth = 300;
  HWND hwnd = Window(&seen, kFramed | WS_VISIBLE, RECT{100, 80, 420, 330});
  SDL_Window* window = Shown(hwnd);
  ASSERT_NE(window, nullptr);
  int minWidth = 0, minHeight = 0;
  SDL_GetWindowMinimumSize(window, &minWidth, &minHeight);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRect(&frame, kFramed, FALSE);
  EXPECT_EQ(minWidth, 300 - (frame.right - frame.left)) << "the window's own minimum";

  struct Case {
    int width;
    int height;
    LONG clientWidth;  // what the window takes
  };
  const LONG minimumClient = 300 - (frame.right - frame.left);
  // 320x150 is taken as it is; 100x120 is widened by WM_SIZING to a 300-wide window, so the client
  // width becomes minimumClient while the height stays 120.
  for (const Case& c : {Case{320, 150, 320}, Case{100, 120, minimumClient}}) {
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, c.width, c.height);
    Settle();
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, c.clientWidth) << c.width;
    EXPECT_EQ(client.bottom, c.height) << c.width;
  }
}

TEST_F(DesktopTest, TextTypedIntoAnEditArrivesOnceAsCharacters) {
  Seen& seen = m_seen.emplace_back();
  HWND hwnd = Window(&seen, kFramed | WS_VISIBLE, RECT{100, 80, 420, 330});
  HWND edit = CreateControl(ControlKind::kEdit, hwnd, 5, WS_VISIBLE | WS_TABSTOP, "", RECT{10, 10, 200, 33});
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  Settle();
  // Focusing an edit turns SDL text input on, and moving focus away turns it off again.
  EXPECT_TRUE(SDL_IsTextInputActive()) << "text input follows an edit's focus";

  // The key down for 'a' must add nothing, because the characters come from SDL_TEXTINPUT;
  // backspace then removes "č" whole, both of its bytes, leaving "a".
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "a\xC4\x8D");  // "ač"
  SDL_PushEvent(&text);
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  SDL_PushEvent(&key);
  Settle();
  EXPECT_EQ(GetWindowTextString(edit), "a");

  SetFocus(hwnd);
  Settle();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

// Top is an unframed popup at the origin, so the pointer at SDL point (50,40) is client point
// (50,40), which is (10,10) inside the target placed at (40,30).
TEST_F(DesktopTest, FilesDroppedOnTheWindowGoWhereThePointerIs) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(WS_POPUP | WS_VISIBLE, "Drop", RECT{0, 0, 300, 200}, nullptr));
  CWnd target;
  ASSERT_TRUE(target.CreateEx(WS_CHILD | WS_VISIBLE, "", RECT{40, 30, 140, 130}, &top));
  FileCatcher catcher;
  ASSERT_TRUE(catcher.Register(&target));
  SDL_Window* window = Shown(top.m_hWnd);
  ASSERT_NE(window, nullptr);
  SDL_WarpMouseInWindow(window, 50, 40);

  SDL_Event event{};
  event.type = SDL_DROPBEGIN;
  event.drop.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&event);
  for (const char* path : {"/photos/left.jpg", "/photos/right.jpg"}) {
    event.type = SDL_DROPFILE;
    // SDL drop events carry a heap string that the handler releases with SDL_free, so each path is
    // duplicated with SDL_strdup.
    event.drop.file = SDL_strdup(path);
    SDL_PushEvent(&event);
  }
  // DROPCOMPLETE ends the drop: both files arrive in a single OnDrop call, not one call per file.
  event.type = SDL_DROPCOMPLETE;
  event.drop.file = nullptr;
  SDL_PushEvent(&event);
  Settle();

  ASSERT_EQ(catcher.drops.size(), 1u);
  EXPECT_EQ(catcher.drops[0], (std::vector<std::string>{"/photos/left.jpg", "/photos/right.jpg"}));
  EXPECT_EQ(catcher.points[0].x, 10);
  EXPECT_EQ(catcher.points[0].y, 10);
  top.DestroyWindow();
}

}  // namespace
