// The mouse and the keyboard as devices: hit testing, capture, the flags and
// coordinates of the posted messages, and the key state and cursor position
// that move with the input as it is handled.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "tests/support/message_pump.h"

namespace {

using testing_platform::PumpMessages;

// Only these messages are logged, so Messages() compares the input sequence alone and ignores
// activation, focus or paint traffic.
bool IsInputMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return true;
    default:
      return false;
  }
}

// One input message as a window handled it, with the state of the devices
// that the program could read at that moment.
struct Handled {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Both fields are read through the sign bit, which is set while the key is down.
  bool shift = false;
  bool alt = false;
  bool leftButton = false;
  // Left unset by the initializer; the window procedure fills it with GetCursorPos before logging.
  POINT cursor;
};

// x is in the low word and y in the high word. The int16 cast keeps negative coordinates signed,
// so a low word of 0xFFF8 reads back as x = -8 rather than 65528.
POINT ClientPoint(LPARAM lParam) {
  const auto packed = static_cast<std::uintptr_t>(lParam);
  return POINT{static_cast<std::int16_t>(LOWORD(packed)),
               static_cast<std::int16_t>(HIWORD(packed))};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

class InputTest : public ::testing::Test {
 protected:
  // Queued input from an earlier test is dropped before the state is reset, so it cannot be pumped
  // later and change the key state or cursor.
  void SetUp() override {
    Drain();
    ResetInputState();
    ReleaseCapture();
  }
  void TearDown() override {
    // Only top-level windows are listed and destroyed here; children made by Make are not tracked.
    for (HWND hwnd : m_topLevel) DestroyWindow(hwnd);
    Drain();
    ResetInputState();
    ReleaseCapture();
  }

  static void Drain() { testing_platform::DropQueuedMessages(); }

  // A window that writes down the input it handles. rect is in the parent's
  // client coordinates (screen coordinates for a top-level window).
  HWND Make(HWND parent, RECT rect, DWORD style = WS_VISIBLE) {
    WindowDesc desc;
    desc.parent = parent;
    // The caller's style gets WS_CHILD or WS_POPUP according to parent. Passing a style without
    // WS_VISIBLE makes a hidden window.
    desc.style = style | (parent != nullptr ? WS_CHILD : WS_POPUP);
    desc.rect = rect;
    // The device state is sampled when the message is handled, not when it is posted, which is
    // what the key-state test checks.
    desc.proc = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (IsInputMessage(message)) {
        Handled handled;
        handled.hwnd = hwnd;
        handled.message = message;
        handled.wParam = wParam;
        handled.lParam = lParam;
        handled.shift = GetAsyncKeyState(VK_SHIFT) < 0;
        handled.alt = GetKeyState(VK_MENU) < 0;
        handled.leftButton = GetAsyncKeyState(VK_LBUTTON) < 0;
        GetCursorPos(&handled.cursor);
        m_log.push_back(handled);
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    };
    HWND hwnd = CreatePlatformWindow(std::move(desc));
    // The dialog made in the last test is added to this list by hand.
    if (parent == nullptr) m_topLevel.push_back(hwnd);
    return hwnd;
  }

  // With no borders, a child at (20,30) inside a top-level window at (100,100) maps its client
  // (7,9) to screen (127,139).
  static POINT ScreenPoint(HWND hwnd, int x, int y) {
    POINT point{x, y};
    ClientToScreen(hwnd, &point);
    return point;
  }

  std::vector<UINT> Messages() const {
    std::vector<UINT> messages;
    for (const Handled& h : m_log) messages.push_back(h.message);
    return messages;
  }

  std::vector<Handled> m_log;
  std::vector<HWND> m_topLevel;
};

// Points are screen coordinates traced through the nested rectangles. (116,116) lands in inner's
// client (1,1), and (190,190) lies in both first and second. (265,115) falls in the hidden child's
// rectangle and goes to a. (400,110) sits on a's right edge, which is exclusive.
TEST_F(InputTest, WindowFromPointFindsTheDeepestVisibleWindowTheActiveOneFirst) {
  HWND a = Make(nullptr, RECT{100, 100, 400, 400});
  HWND first = Make(a, RECT{10, 10, 110, 110});
  HWND inner = Make(first, RECT{5, 5, 55, 55});
  HWND second = Make(a, RECT{60, 60, 160, 160});  // overlaps first; made later, so below it
  HWND hidden = Make(a, RECT{150, 10, 190, 50}, 0);
  HWND b = Make(nullptr, RECT{300, 300, 500, 500});
  ASSERT_NE(hidden, nullptr);

  struct Case {
    POINT point;
    HWND expected;
    const char* what;
  };
  const Case cases[] = {
      {{100 + 10 + 5 + 1, 100 + 10 + 5 + 1}, inner, "a grandchild"},
      {{100 + 10 + 80, 100 + 10 + 80}, first, "the first made of two overlapping siblings"},
      {{100 + 150, 100 + 150}, second, "a child where only it is"},
      {{100 + 165, 100 + 15}, a, "a hidden child is not there"},
      {{350, 350}, b, "the newest top-level window without an active one"},
      {{50, 50}, nullptr, "no window"},
      {{100 + 300, 100 + 10}, nullptr, "right and bottom edges are outside"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowFromPoint(c.point), c.expected) << c.what;

  // Once a is active it is searched before the newer b, so the overlap at (350,350) now belongs to
  // a.
  SetActiveWindow(a);
  EXPECT_EQ(WindowFromPoint(POINT{350, 350}), a) << "the active window is on top";
  // Disabled windows are found like any other.
  EnableWindow(inner, FALSE);
  EXPECT_EQ(WindowFromPoint(POINT{116, 116}), inner);
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesAndTheButtonsAndKeysDown) {
  HWND top = Make(nullptr, RECT{100, 100, 400, 400});
  HWND child = Make(top, RECT{20, 30, 220, 230});
  SetActiveWindow(top);

  // A click posts a button-down and a button-up; each wParam carries the buttons and modifier keys
  // down as that message is handled.
  ASSERT_TRUE(PostClickAt(ScreenPoint(child, 7, 9)));
  ASSERT_TRUE(PostKeyDown(VK_CONTROL));
  ASSERT_TRUE(PostClickAt(ScreenPoint(child, 50, 60), MouseButton::kRight));
  ASSERT_TRUE(PostKeyUp(VK_CONTROL));
  EXPECT_TRUE(m_log.empty()) << "input waits in the queue";
  PumpMessages();

  const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN,
                                      WM_RBUTTONDOWN, WM_RBUTTONUP, WM_KEYUP};
  ASSERT_EQ(Messages(), expected);
  EXPECT_EQ(m_log[0].hwnd, child);
  EXPECT_TRUE(Same(ClientPoint(m_log[0].lParam), POINT{7, 9}));
  EXPECT_EQ(m_log[0].wParam, MK_LBUTTON);
  EXPECT_EQ(m_log[1].wParam, 0u) << "the released button is not down any more";
  EXPECT_EQ(m_log[2].hwnd, top) << "keys go to the active window when nothing has the focus";
  // The Control key-down was handled before this press, so MK_CONTROL joins the button flag.
  EXPECT_EQ(m_log[3].wParam, MK_RBUTTON | MK_CONTROL);
  EXPECT_TRUE(Same(ClientPoint(m_log[3].lParam), POINT{50, 60}));
  EXPECT_EQ(m_log[4].wParam, MK_CONTROL);
}

TEST_F(InputTest, KeyStateAndCursorMoveWithTheInputAsItIsHandled) {
  HWND top = Make(nullptr, RECT{100, 100, 400, 400});
  SetActiveWindow(top);
  const POINT first{150, 160};
  const POINT second{200, 210};

  ASSERT_TRUE(PostMouseMove(first));
  ASSERT_TRUE(PostKeyDown(VK_SHIFT));
  ASSERT_TRUE(PostClickAt(second));
  ASSERT_TRUE(PostKeyUp(VK_SHIFT));

  // Posted, not handled: the program still sees the devices as before.
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  // SetUp's ResetInputState puts the cursor at (0,0), and posting alone does not move it.
  EXPECT_TRUE(Same(cursor, POINT{0, 0}));
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  GetCursorPos(&cursor);
  EXPECT_TRUE(Same(cursor, POINT{0, 0})) << "looking at a message does not take it";
  PumpMessages();

  ASSERT_EQ(Messages(),
            (std::vector<UINT>{WM_MOUSEMOVE, WM_KEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYUP}));
  EXPECT_TRUE(Same(m_log[0].cursor, first));
  EXPECT_FALSE(m_log[0].shift);
  // Shift is already down while its own key-down is handled, so m_log[1].shift is set.
  EXPECT_TRUE(m_log[1].shift) << "the key is down while its own key-down is handled";
  EXPECT_TRUE(Same(m_log[1].cursor, first));
  EXPECT_TRUE(Same(m_log[2].cursor, second));
  EXPECT_TRUE(m_log[2].shift);
  EXPECT_TRUE(m_log[2].leftButton);
  EXPECT_EQ(m_log[2].wParam, MK_LBUTTON | MK_SHIFT);
  // During the button-up the left button already reads as released.
  EXPECT_FALSE(m_log[3].leftButton);
  EXPECT_FALSE(m_log[4].shift);

  GetCursorPos(&cursor);
  EXPECT_TRUE(Same(cursor, second));
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);

  ASSERT_TRUE(PostKeyDown(VK_SHIFT));
  PumpMessages();
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "the top bit is set for a key that is down";
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  // ResetInputState clears every key back to 0 and returns the cursor to (0,0).
  ResetInputState();
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  GetCursorPos(&cursor);
  EXPECT_TRUE(Same(cursor, POINT{0, 0}));
}

// A chord presses its modifiers in order, then the key down and up, then releases the modifiers in
// reverse, as the expected list shows. With Alt held, every message of the chord is a system key,
// Alt's own included. The Control+Shift chord gives plain key messages.
TEST_F(InputTest, KeysWithAltDownAreSystemKeys) {
  HWND top = Make(nullptr, RECT{100, 100, 400, 400});
  SetActiveWindow(top);
  ASSERT_TRUE(PostKeyChord({VK_MENU}, VK_RETURN));
  ASSERT_TRUE(PostKeyChord({VK_CONTROL, VK_SHIFT}, 'A'));
  PumpMessages();

  const std::vector<UINT> expected = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP,
                                      WM_KEYDOWN,    WM_KEYDOWN,    WM_KEYDOWN,  WM_KEYUP,
                                      WM_KEYUP,      WM_KEYUP};
  ASSERT_EQ(Messages(), expected);
  const std::vector<WPARAM> keys = {VK_MENU,  VK_RETURN, VK_RETURN, VK_MENU,  VK_CONTROL,
                                    VK_SHIFT, 'A',       'A',       VK_SHIFT, VK_CONTROL};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(m_log[i].wParam, keys[i]) << i;
  EXPECT_TRUE(m_log[1].alt);
  // Bit 29 of lParam is the context code, set for keys pressed with Alt down.
  EXPECT_NE(m_log[1].lParam & (LPARAM{1} << 29), 0) << "the context bit of a system key";
  EXPECT_FALSE(m_log[4].alt);
  EXPECT_EQ(m_log[4].lParam & (LPARAM{1} << 29), 0);
}

TEST_F(InputTest, KeysGoToTheFocusElseTheActiveWindow) {
  HWND top = Make(nullptr, RECT{100, 100, 400, 400});
  HWND child = Make(top, RECT{10, 10, 60, 60});
  SetActiveWindow(top);
  // Each chord gives a down and an up, so the second chord's key-down is m_log[2]. SetFocus
  // between the posts redirects it, because the target is fixed when it is posted.
  ASSERT_TRUE(PostKeyChord({}, VK_DOWN));
  SetFocus(child);
  ASSERT_TRUE(PostKeyChord({}, VK_DOWN));
  PumpMessages();
  ASSERT_EQ(m_log.size(), 4u);
  EXPECT_EQ(m_log[0].hwnd, top);
  EXPECT_EQ(m_log[2].hwnd, child);
}

TEST_F(InputTest, InputForWindowsThatTakeNoneIsDropped) {
  HWND top = Make(nullptr, RECT{100, 100, 400, 400});
  HWND child = Make(top, RECT{10, 10, 110, 110});
  HWND grandchild = Make(child, RECT{10, 10, 50, 50});
  SetActiveWindow(top);
  const POINT onChild = ScreenPoint(child, 80, 80);
  const POINT onGrandchild = ScreenPoint(grandchild, 5, 5);

  EnableWindow(child, FALSE);
  // A post that finds no enabled target returns false and queues nothing, as PendingMessageCount
  // confirms.
  EXPECT_FALSE(PostClickAt(onChild));
  EXPECT_FALSE(PostClickAt(onGrandchild)) << "a disabled parent takes its children's input";
  EXPECT_FALSE(PostMouseMove(onGrandchild));
  EXPECT_FALSE(PostClickAt(POINT{5, 5})) << "over no window";
  EXPECT_EQ(PendingMessageCount(), 0);

  EnableWindow(child, TRUE);
  EnableWindow(top, FALSE);
  EXPECT_FALSE(PostKeyChord({}, VK_SPACE)) << "the active window is disabled";
  EXPECT_EQ(PendingMessageCount(), 0);

  EnableWindow(top, TRUE);
  ShowWindow(child, SW_HIDE);
  // A hidden child is skipped in hit testing, so its parent gets the click at that point.
  EXPECT_TRUE(PostClickAt(onChild)) << "the parent is under a hidden child";
  PumpMessages();
  ASSERT_FALSE(m_log.empty());
  EXPECT_EQ(m_log[0].hwnd, top);
}

TEST_F(InputTest, APressActivatesTheTopLevelWindowItLandsIn) {
  HWND a = Make(nullptr, RECT{100, 100, 300, 300});
  HWND b = Make(nullptr, RECT{400, 100, 600, 300});
  HWND bChild = Make(b, RECT{10, 10, 100, 100});
  SetActiveWindow(a);
  ASSERT_TRUE(PostMouseMove(ScreenPoint(bChild, 5, 5)));
  EXPECT_EQ(GetActiveWindow(), a) << "moving over a window does not activate it";
  ASSERT_TRUE(PostMouseButton(MouseButton::kLeft, true, ScreenPoint(bChild, 5, 5)));
  // Activation happens when the press is posted, before any pumping. The pump afterwards only
  // empties the queue.
  EXPECT_EQ(GetActiveWindow(), b);
  ASSERT_TRUE(PostMouseButton(MouseButton::kLeft, false, ScreenPoint(bChild, 5, 5)));
  PumpMessages();
}

TEST_F(InputTest, TheCaptureWindowTakesEveryMouseEventUntilReleased) {
  HWND top = Make(nullptr, RECT{100, 100, 400, 400});
  HWND left = Make(top, RECT{10, 10, 110, 110});
  HWND right = Make(top, RECT{200, 10, 290, 110});
  SetActiveWindow(top);

  EXPECT_EQ(SetCapture(left), nullptr);
  EXPECT_EQ(GetCapture(), left);
  ASSERT_TRUE(PostMouseMove(ScreenPoint(right, 5, 5)));
  ASSERT_TRUE(PostMouseMove(ScreenPoint(left, -8, -3)));
  ASSERT_TRUE(PostMouseMove(POINT{2, 2})) << "even over no window at all";
  PumpMessages();
  ASSERT_EQ(m_log.size(), 3u);
  for (const Handled& h : m_log) EXPECT_EQ(h.hwnd, left);
  // right starts 190 units to the right of left inside top, so right's client (5,5) becomes
  // (195,5) in left's client coordinates.
  EXPECT_TRUE(Same(ClientPoint(m_log[0].lParam), POINT{190 + 5, 5}));
  EXPECT_TRUE(Same(ClientPoint(m_log[1].lParam), POINT{-8, -3})) << "signed coordinates";

  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  m_log.clear();
  ASSERT_TRUE(PostMouseMove(ScreenPoint(right, 5, 5)));
  PumpMessages();
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_EQ(m_log[0].hwnd, right);

  // A window that can take no input, or is gone, loses the capture.
  SetCapture(right);
  EnableWindow(right, FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(left);
  EXPECT_EQ(SetCapture(left), left);
  ShowWindow(left, SW_HIDE);
  EXPECT_EQ(GetCapture(), nullptr);
  ShowWindow(left, SW_SHOW);
  SetCapture(left);
  DestroyWindow(left);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SetCapture(reinterpret_cast<HWND>(0xdead)), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, ScrollBarsTakeTheirRoomFromTheClientArea) {
  // Each scroll bar is 17 units thick, and WS_BORDER takes 1 unit on each side, which the widths
  // below are built from.
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CYDRAG), 4);

  HWND top = Make(nullptr, RECT{100, 100, 400, 400}, WS_VISIBLE | WS_VSCROLL);
  HWND child = Make(top, RECT{0, 0, 100, 80}, WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL);
  struct Case {
    HWND hwnd;
    DWORD style;
    LONG width;
    LONG height;
  };
  const Case cases[] = {
      {top, WS_POPUP | WS_VISIBLE | WS_VSCROLL, 300 - 17, 300},
      {child, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 100 - 2 - 17,
       80 - 2 - 17},
      {child, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL, 100 - 2, 80 - 2 - 17},
      {child, WS_CHILD | WS_VISIBLE | WS_BORDER, 100 - 2, 80 - 2},
  };
  for (const Case& c : cases) {
    // SetWindowStyle replaces the whole style, so each case carries WS_POPUP or WS_CHILD and
    // WS_VISIBLE itself.
    SetWindowStyle(c.hwnd, c.style);
    RECT client;
    ASSERT_TRUE(GetClientRect(c.hwnd, &client));
    EXPECT_EQ(client.right, c.width) << std::hex << c.style;
    EXPECT_EQ(client.bottom, c.height) << std::hex << c.style;
    // The bars are on the right and at the bottom: the client area starts
    // where it did.
    POINT origin{0, 0};
    ClientToScreen(c.hwnd, &origin);
    RECT window;
    GetWindowRect(c.hwnd, &window);
    // The client origin is moved in only by the border; the bars sit right and bottom and do not
    // shift it.
    EXPECT_EQ(origin.x - window.left, (c.style & WS_BORDER) != 0 ? 1 : 0);
    // AdjustWindowRect grows the client area back into the window.
    RECT grown{0, 0, client.right, client.bottom};
    // Growing the client rectangle by the style's border and bars must give back the window's
    // outer size, e.g. 81 + 17 + 2 = 100 for the bordered child with both bars.
    AdjustWindowRect(&grown, c.style, FALSE);
    EXPECT_EQ(grown.right - grown.left, window.right - window.left);
    EXPECT_EQ(grown.bottom - grown.top, window.bottom - window.top);
  }
}

// A dialog's keyboard handling leaves keys with Alt down, and keys it does
// not navigate with, to the control with the focus.
TEST_F(InputTest, IsDialogMessageHandsAltEnterAndArrowsToTheControl) {
  const DialogItemTemplate items[] = {
      {IDOK, ControlKind::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 10, 60, 50, 14},
  };
  const DialogTemplate dialogTemplate = {
      WS_POPUP | WS_CAPTION, "Keys", "MS Sans Serif", 9, 10, 10, 120, 80, items};
  std::vector<WPARAM> commands;
  HWND dialog = CreateDialogFromTemplate(
      dialogTemplate, nullptr,
      [&commands](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
        return DefWindowProc(hwnd, message, wParam, lParam);
      },
      true);
  ASSERT_NE(dialog, nullptr);
  m_topLevel.push_back(dialog);
  // The logging control sits inside the dialog and holds the focus, so any key that
  // IsDialogMessage declines reaches its log.
  HWND control = Make(dialog, RECT{5, 5, 100, 50}, WS_VISIBLE | WS_TABSTOP);
  SetFocus(control);

  // IsDialogMessage is tried first, and only what it declines is translated and dispatched, as in
  // a modeless dialog's message loop.
  auto pumpThroughTheDialog = [dialog] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  };
  ASSERT_TRUE(PostKeyChord({VK_MENU}, VK_RETURN));
  ASSERT_TRUE(PostKeyChord({}, VK_DOWN));
  pumpThroughTheDialog();
  // Neither Alt+Enter nor Down triggers the default button; all six messages reach the control.
  EXPECT_TRUE(commands.empty()) << "Alt+Enter is not the OK button";
  const std::vector<UINT> expected = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP,
                                      WM_SYSKEYUP,   WM_KEYDOWN,    WM_KEYUP};
  EXPECT_EQ(Messages(), expected);
  ASSERT_EQ(m_log.size(), expected.size());
  EXPECT_EQ(m_log[1].wParam, VK_RETURN);
  EXPECT_EQ(m_log[4].wParam, VK_DOWN);

  m_log.clear();
  ASSERT_TRUE(PostKeyChord({}, VK_RETURN));
  pumpThroughTheDialog();
  EXPECT_EQ(commands, std::vector<WPARAM>{IDOK});
  // The dialog consumes the plain Enter key-down and sends IDOK from its default button, so only
  // the key-up reaches the control.
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_KEYUP}) << "the dialog took the key-down";
  DestroyWindow(dialog);  // before the commands its procedure writes to go
}

}  // namespace
