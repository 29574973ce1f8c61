// Update rectangles and WM_PAINT: invalidation, the order in which the queue
// hands out WM_PAINT, BeginPaint/EndPaint, UpdateWindow, and the rectangle
// helpers.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "tests/support/message_pump.h"

namespace {

using testing_platform::PumpMessages;

// Turns EqualRect's BOOL into a bool for EXPECT_TRUE and ternaries.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// A window that paints with BeginPaint/EndPaint (or leaves WM_PAINT to default
// processing) and writes down what it painted.
struct PaintingWindow {
  // kDefault hands WM_PAINT to DefWindowProc, which also validates the window.
  enum class Handling { kBeginPaint, kDefault };

  HWND hwnd = nullptr;
  Handling handling = Handling::kBeginPaint;
  std::vector<RECT> painted;
  std::vector<BOOL> erased;
  // Shared by several windows, so that one vector shows the order across all of them.
  std::vector<HWND>* order = nullptr;  // every window's WM_PAINT, in turn
  // One-shot: std::exchange clears it before InvalidateRect runs, so the next WM_PAINT does not
  // invalidate again.
  const RECT* invalidateWhilePainting = nullptr;

  PaintingWindow(HWND parent, RECT rect, std::vector<HWND>* paintOrder = nullptr)
      : order(paintOrder) {
    WindowDesc desc;
    desc.parent = parent;
    desc.style = WS_VISIBLE | (parent != nullptr ? WS_CHILD : WS_POPUP);
    desc.rect = rect;
    desc.proc = [this](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message != WM_PAINT) return DefWindowProc(h, message, wParam, lParam);
      // Recorded before the handling choice, so windows handled by default processing also appear
      // in the order.
      if (order != nullptr) order->push_back(h);
      if (handling == Handling::kDefault) return DefWindowProc(h, message, wParam, lParam);
      PAINTSTRUCT paint;
      EXPECT_NE(BeginPaint(h, &paint), nullptr) << "a context on the client area";
      painted.push_back(paint.rcPaint);
      erased.push_back(paint.fErase);
      EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE)) << "BeginPaint takes the rectangle";
      if (invalidateWhilePainting != nullptr) {
        InvalidateRect(h, std::exchange(invalidateWhilePainting, nullptr), FALSE);
      }
      EndPaint(h, &paint);
      return 0;
    };
    hwnd = CreatePlatformWindow(std::move(desc));
    // A new visible window needs painting (the first test sees to that);
    // these tests start from one that has been painted.
    ValidateRect(hwnd, nullptr);
  }
  // The procedure captures this, so a PaintingWindow must not move after construction.
  ~PaintingWindow() { DestroyWindow(hwnd); }
};

class PaintingTest : public ::testing::Test {
 protected:
  // Pumping around each test paints anything left invalid, so no WM_PAINT carries over between
  // tests.
  void SetUp() override { PumpMessages(); }
  void TearDown() override { PumpMessages(); }
};

TEST_F(PaintingTest, ANewWindowNeedsPaintingWhenItShows) {
  // A visible window is invalid over its whole client area at once; a hidden one becomes invalid
  // only when shown.
  for (const DWORD style : {WS_POPUP | WS_VISIBLE, WS_POPUP}) {
    WindowDesc desc;
    desc.style = style;
    desc.rect = RECT{0, 0, 200, 100};
    HWND hwnd = CreatePlatformWindow(std::move(desc));
    RECT update;
    const bool visible = (style & WS_VISIBLE) != 0;
    EXPECT_EQ(GetUpdateRect(hwnd, &update, FALSE) != FALSE, visible);
    EXPECT_TRUE(visible ? Same(update, RECT{0, 0, 200, 100}) : IsRectEmpty(&update) != FALSE);
    ShowWindow(hwnd, SW_SHOWNA);
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE)) << "shown";
    EXPECT_TRUE(Same(update, RECT{0, 0, 200, 100}));
    DestroyWindow(hwnd);
  }
}

TEST_F(PaintingTest, InvalidationUnitesRectanglesWithinTheClientArea) {
  PaintingWindow window(nullptr, RECT{0, 0, 200, 100});
  RECT update;
  EXPECT_FALSE(GetUpdateRect(window.hwnd, &update, FALSE)) << "a painted window is not invalid";
  EXPECT_TRUE(IsRectEmpty(&update));

  const RECT a{10, 10, 30, 20};
  const RECT b{50, 40, 60, 90};
  ASSERT_TRUE(InvalidateRect(window.hwnd, &a, FALSE));
  ASSERT_TRUE(InvalidateRect(window.hwnd, &b, FALSE));
  EXPECT_TRUE(GetUpdateRect(window.hwnd, &update, FALSE));
  // Two invalidations unite into their bounding rectangle: {10,10,30,20} and {50,40,60,90} give
  // {10,10,60,90}, which also covers the gap between them.
  EXPECT_TRUE(Same(update, RECT{10, 10, 60, 90}));

  const RECT outside{150, 80, 400, 300};
  InvalidateRect(window.hwnd, &outside, FALSE);
  GetUpdateRect(window.hwnd, &update, FALSE);
  // The outside rectangle is cut to {150,80,200,100}; united with the earlier one it gives
  // {10,10,200,100}.
  EXPECT_TRUE(Same(update, RECT{10, 10, 200, 100})) << "clipped to the client area";

  ValidateRect(window.hwnd, nullptr);
  EXPECT_FALSE(GetUpdateRect(window.hwnd, &update, FALSE));
  InvalidateRect(window.hwnd, nullptr, TRUE);
  GetUpdateRect(window.hwnd, &update, FALSE);
  EXPECT_TRUE(Same(update, RECT{0, 0, 200, 100}));
  EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0xbad), nullptr, FALSE));
  PumpMessages();
}

TEST_F(PaintingTest, ValidatingTakesAwayWhatLeavesARectangle) {
  PaintingWindow window(nullptr, RECT{0, 0, 200, 100});
  struct Case {
    RECT valid;
    RECT left;
  };
  // The update area is a single rectangle, so validating a part shrinks it only when the part
  // spans a whole side: the top band {0,0,100,40} leaves {0,40,100,100}, while the hole
  // {20,20,40,40} leaves the rectangle whole.
  const Case cases[] = {
      {{0, 0, 100, 40}, {0, 40, 100, 100}},   // a band across the top
      {{0, 70, 100, 100}, {0, 0, 100, 70}},   // across the bottom
      {{0, 0, 30, 100}, {30, 0, 100, 100}},   // down the left side
      {{80, -5, 120, 200}, {0, 0, 80, 100}},  // down the right side, reaching beyond
      {{20, 20, 40, 40}, {0, 0, 100, 100}},   // a hole: the rectangle stays
      {{-1, -1, 500, 500}, {0, 0, 0, 0}},     // all of it
  };
  for (const Case& c : cases) {
    ValidateRect(window.hwnd, nullptr);
    const RECT invalid{0, 0, 100, 100};
    InvalidateRect(window.hwnd, &invalid, FALSE);
    ValidateRect(window.hwnd, &c.valid);
    RECT update;
    GetUpdateRect(window.hwnd, &update, FALSE);
    EXPECT_TRUE(IsRectEmpty(&c.left) ? IsRectEmpty(&update) != FALSE : Same(update, c.left))
        << c.valid.left << "," << c.valid.top << "," << c.valid.right << "," << c.valid.bottom;
  }
  ValidateRect(window.hwnd, nullptr);
}

TEST_F(PaintingTest, WmPaintComesWhenNothingElseIsQueuedAndLastsUntilPainted) {
  PaintingWindow window(nullptr, RECT{0, 0, 200, 100});
  PaintingWindow other(nullptr, RECT{0, 0, 50, 50});
  InvalidateRect(window.hwnd, nullptr, FALSE);
  PostMessage(window.hwnd, WM_USER, 0, 0);

  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER) << "posted messages first";
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  EXPECT_EQ(msg.hwnd, window.hwnd);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      << "taking WM_PAINT without painting leaves the window invalid";
  EXPECT_EQ(msg.message, WM_PAINT);
  EXPECT_EQ(PendingMessageCount(), 0) << "WM_PAINT is not a queued message";

  EXPECT_FALSE(PeekMessage(&msg, other.hwnd, 0, 0, PM_NOREMOVE)) << "another window's filter";
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE)) << "a range without it";
  // Found once both the window filter and the range admit WM_PAINT.
  EXPECT_TRUE(PeekMessage(&msg, window.hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_PAINT);

  DispatchMessage(&msg);
  ASSERT_EQ(window.painted.size(), 1u);
  // The whole client area, since all of it was invalidated.
  EXPECT_TRUE(Same(window.painted[0], RECT{0, 0, 200, 100}));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "painted: nothing left";
}

TEST_F(PaintingTest, ParentsPaintBeforeChildrenInCreationOrder) {
  std::vector<HWND> order;
  PaintingWindow a(nullptr, RECT{0, 0, 300, 300}, &order);
  PaintingWindow aChild(a.hwnd, RECT{10, 10, 100, 100}, &order);
  PaintingWindow b(nullptr, RECT{400, 0, 600, 200}, &order);
  PaintingWindow aGrandchild(aChild.hwnd, RECT{5, 5, 20, 20}, &order);
  aGrandchild.handling = PaintingWindow::Handling::kDefault;

  // Invalidated in the reverse of creation order, yet painted in creation order.
  for (HWND hwnd : {b.hwnd, aGrandchild.hwnd, aChild.hwnd, a.hwnd}) {
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  EXPECT_EQ(PumpMessages(), 4) << "default processing validates too, so the pump ends";
  EXPECT_EQ(order, (std::vector<HWND>{a.hwnd, aChild.hwnd, b.hwnd, aGrandchild.hwnd}));
}

TEST_F(PaintingTest, UpdateWindowPaintsAtOnceAndOnlyWhenInvalid) {
  PaintingWindow window(nullptr, RECT{0, 0, 200, 100});
  // Nothing is invalid: UpdateWindow succeeds without sending WM_PAINT.
  ASSERT_TRUE(UpdateWindow(window.hwnd));
  EXPECT_TRUE(window.painted.empty()) << "nothing to paint";

  const RECT part{20, 30, 40, 50};
  // Erasing is asked for, so this paint reports fErase as true.
  InvalidateRect(window.hwnd, &part, TRUE);
  const RECT later{0, 0, 5, 5};
  // Invalidated after BeginPaint has taken the update area, so it stays for a later paint.
  window.invalidateWhilePainting = &later;
  ASSERT_TRUE(UpdateWindow(window.hwnd));
  ASSERT_EQ(window.painted.size(), 1u);
  EXPECT_TRUE(Same(window.painted[0], part));
  EXPECT_TRUE(window.erased[0]);

  // What was invalidated while painting waits for the next WM_PAINT.
  RECT update;
  ASSERT_TRUE(GetUpdateRect(window.hwnd, &update, FALSE));
  EXPECT_TRUE(Same(update, later));
  EXPECT_EQ(PumpMessages(), 1);
  ASSERT_EQ(window.painted.size(), 2u);
  EXPECT_TRUE(Same(window.painted[1], later));
  // Invalidated without erasing, so the second paint has fErase false.
  EXPECT_FALSE(window.erased[1]);
  EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(0xbad)));
}

TEST_F(PaintingTest, DestroyedWindowsNeedNoPainting) {
  auto window = std::make_unique<PaintingWindow>(nullptr, RECT{0, 0, 200, 100});
  PaintingWindow child(window->hwnd, RECT{0, 0, 10, 10});
  InvalidateRect(window->hwnd, nullptr, FALSE);
  InvalidateRect(child.hwnd, nullptr, FALSE);
  // Destroying the parent destroys the child too, so neither invalid window yields WM_PAINT.
  window.reset();
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(GetUpdateRect(child.hwnd, nullptr, FALSE));
}

// Left and top edges are inside a rectangle; right and bottom edges are outside.
TEST(RectangleTest, HelpersFollowHalfOpenRectangles) {
  RECT r;
  ASSERT_TRUE(SetRect(&r, 10, 20, 30, 40));
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_FALSE(PtInRect(&r, POINT{30, 25})) << "the right edge is outside";
  EXPECT_FALSE(PtInRect(&r, POINT{15, 40})) << "the bottom edge is outside";
  EXPECT_FALSE(IsRectEmpty(&r));

  struct Case {
    RECT a;
    RECT b;
    BOOL meets;
    RECT intersection;
    RECT unionRect;
  };
  // Touching rectangles share no point; an empty rectangle meets nothing and adds nothing to a
  // union; a failed intersection sets the output to all zeros.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},  // touching
      {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},     // empty b
      {{4, 4, 4, 4}, {1, 2, 3, 4}, FALSE, {0, 0, 0, 0}, {1, 2, 3, 4}},         // empty a
  };
  for (const Case& c : cases) {
    // Preset to nonzero values so that the zeroing on failure can be seen.
    RECT out{1, 1, 2, 2};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.meets);
    EXPECT_TRUE(Same(out, c.intersection));
    EXPECT_TRUE(UnionRect(&out, &c.a, &c.b));
    EXPECT_TRUE(Same(out, c.unionRect));
  }
  RECT empty{5, 5, 5, 9};
  RECT out;
  // Two empty rectangles give an empty union and FALSE.
  EXPECT_FALSE(UnionRect(&out, &empty, &empty));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(IsRectEmpty(nullptr));

  // Offsetting {10,20,30,40} by -10, 5 gives {0,25,20,45}; inflating by 2, -3 then widens each
  // side by 2 and moves top and bottom in by 3.
  OffsetRect(&r, -10, 5);
  EXPECT_TRUE(Same(r, RECT{0, 25, 20, 45}));
  InflateRect(&r, 2, -3);
  EXPECT_TRUE(Same(r, RECT{-2, 28, 22, 42}));
  SetRectEmpty(&r);
  EXPECT_TRUE(Same(r, RECT{0, 0, 0, 0}));
  // A null rectangle is equal to none.
  EXPECT_FALSE(EqualRect(&r, nullptr));
}

}  // namespace
