// Global memory blocks, and which window a drag delivers to.
#include "platform/ole.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/global_memory.h"
#include "platform/window.h"
#include "platform/wnd.h"

namespace {

TEST(GlobalMemory, BlocksAreReachedByLockingAndRefusedOnceFreed) {
  const int before = LiveGlobalCount();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 6u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[5], 0) << "fresh blocks read as zeros";
  EXPECT_NE(GlobalLock(block), nullptr);
  // A second lock nests; GlobalUnlock returns TRUE while a lock remains, so of the two unlocks the
  // first gives TRUE and the second FALSE.
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block)) << "not locked any more";
  // GlobalFree gives null on success and hands the handle back on failure.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block) << "a freed handle is refused";
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(LiveGlobalCount(), before);

  // A zero-size block can still be locked.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  EXPECT_NE(GlobalLock(empty), nullptr);
  GlobalUnlock(empty);
  GlobalFree(empty);
  // The hook is told whether the call is a lock and the size, and returning true makes the call
  // fail; !lock fails allocations only, so GlobalAlloc gives null.
  SetGlobalFailureHook([](bool lock, std::size_t) { return !lock; });
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), nullptr);
  SetGlobalFailureHook(nullptr);
}

// OnDragEnter answers none, yet OnDragOver is asked at once, so the effect shown comes from
// answer.
class RecordingTarget : public COleDropTarget {
 public:
  std::vector<const char*> calls;
  DROPEFFECT answer = DROPEFFECT_COPY;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, POINT) override {
    calls.push_back("enter");
    return DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, POINT) override {
    calls.push_back("over");
    return answer;
  }
  BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, POINT) override {
    calls.push_back("drop");
    return TRUE;
  }
  void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
  DROPEFFECT OnDragScroll(CWnd*, DWORD, POINT) override {
    calls.push_back("scroll");
    return DROPEFFECT_NONE;
  }
};

TEST(DragDelivery, TheNearestRegisteredWindowTakesTheDragUnlessItsWindowIsDisabled) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(WS_POPUP | WS_VISIBLE, "Top", RECT{100, 100, 300, 300}, nullptr));
  CWnd child;
  ASSERT_TRUE(child.CreateEx(WS_CHILD | WS_VISIBLE, "Child", RECT{10, 10, 110, 110}, &top));
  RecordingTarget target;
  ASSERT_TRUE(target.Register(&top));
  EXPECT_FALSE(target.Register(&child)) << "one window per target";

  COleDataSource data;
  data.CacheGlobalData(CF_HDROP, MakeFileDropBlock({"x"}, false));
  {
    ExternalDrag drag(data, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // Over the child: its parent's target takes it, entered and at once
    // asked over.
    EXPECT_EQ(drag.MoveTo(POINT{150, 150}), DROPEFFECT_COPY);
    // OnDragScroll is asked before enter and again before over.
    EXPECT_EQ(target.calls, (std::vector<const char*>{"scroll", "enter", "scroll", "over"}));
    target.calls.clear();
    // An effect the source does not allow is not shown.
    target.answer = DROPEFFECT_LINK;
    // DROPEFFECT_LINK is outside COPY | MOVE, so none is shown.
    EXPECT_EQ(drag.MoveTo(POINT{160, 160}), DROPEFFECT_NONE);
    target.answer = DROPEFFECT_COPY;
    EXPECT_EQ(drag.MoveTo(POINT{161, 160}), DROPEFFECT_COPY);
    EXPECT_EQ(drag.Drop(POINT{161, 160}), DROPEFFECT_COPY);
    EXPECT_EQ(target.calls.back(), std::string("drop"));
  }
  target.calls.clear();
  // While top is disabled, not even OnDragScroll is called, and both calls give none.
  EnableWindow(top.m_hWnd, FALSE);
  {
    ExternalDrag drag(data, DROPEFFECT_COPY);
    EXPECT_EQ(drag.MoveTo(POINT{150, 150}), DROPEFFECT_NONE);
    EXPECT_EQ(drag.Drop(POINT{150, 150}), DROPEFFECT_NONE);
  }
  EXPECT_TRUE(target.calls.empty()) << "a disabled window takes no drag";
  EnableWindow(top.m_hWnd, TRUE);
  {
    // Resting over the target, the clock asks again; going away leaves.
    ExternalDrag drag(data, DROPEFFECT_COPY);
    drag.MoveTo(POINT{150, 150});
    target.calls.clear();
    AdvanceTickCount(3 * kTickStep);
    // Three steps of the clock give six calls, two per step.
    EXPECT_EQ(target.calls.size(), 6u);
    // (5, 5) lies outside top's rectangle, which starts at 100, 100.
    drag.MoveTo(POINT{5, 5});
    EXPECT_EQ(target.calls.back(), std::string("leave"));
  }
  // The target is revoked while its window still exists.
  target.Revoke();
  child.DestroyWindow();
  top.DestroyWindow();
}

}  // namespace
