/*
 * Exercises ProgressSteps and PumpAllMessages. A ProgressRecorder logs each progress message sent
 * to its window. Once told a question number, it answers that question and every later
 * cancellation question with "cancelled", so the step tests can check the exact message stream and
 * positions. The pump tests post messages to a window whose procedure records what it is given.
 * They then check what is dispatched, what stays queued and which cursor is left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/progress.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "tests/support/progress_recorder.h"

namespace {

using testing_progress::ProgressRecorder;

TEST(ProgressStepsTest, SevenUnitsFromFortyWithSpanTenEndExactlyAtFifty) {
  ProgressRecorder recorder(40);
  ProgressSteps steps(recorder.hwnd(), 10, 7);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(steps.BeginUnit(i));
  // Each position is the start plus (unit + 1) × span / units, truncated: 40 + 10/7 = 41, 40 +
  // 30/7 = 44, and the seventh unit lands on 40 + 70/7 = 50.
  EXPECT_EQ(recorder.Positions(), (std::vector<int>{41, 42, 44, 45, 47, 48, 50}));
  // One GETPOS, then a question before every move.
  ASSERT_EQ(recorder.received().size(), 15u);
  EXPECT_EQ(recorder.received()[0].message, WM_PROGRESS_GETPOS);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(recorder.received()[1 + 2 * i].message, WM_PROGRESS_CHECKCANCEL);
    EXPECT_EQ(recorder.received()[2 + 2 * i].message, WM_PROGRESS_SETPOS);
  }
}

TEST(ProgressStepsTest, StopsAtTheFirstCancelledAnswerWithoutMovingTheBar) {
  ProgressRecorder recorder(0);
  recorder.CancelAtQuestion(3);
  ProgressSteps steps(recorder.hwnd(), 10, 5);
  EXPECT_TRUE(steps.BeginUnit(0));
  EXPECT_TRUE(steps.BeginUnit(1));
  EXPECT_FALSE(steps.BeginUnit(2));
  // The third unit asks question 3, is refused and sends no position, so only 0 + 10/5 = 2 and 0 +
  // 20/5 = 4 were set.
  EXPECT_EQ(recorder.Positions(), (std::vector<int>{2, 4}));
  // Every later question of any step is answered "cancelled" too.
  ProgressSteps next(recorder.hwnd(), 10, 5);
  EXPECT_FALSE(next.BeginUnit(0));
  EXPECT_TRUE(ProgressCancelled(recorder.hwnd()));
}

TEST(ProgressStepsTest, WithoutAWindowNothingIsSentAndNothingIsCancelled) {
  // The recorder is alive so that any message sent despite the null window would show up in its
  // log.
  ProgressRecorder bystander(5);
  ProgressSteps steps(nullptr, 10, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(steps.BeginUnit(i));
  EXPECT_FALSE(ProgressCancelled(nullptr));
  EXPECT_TRUE(bystander.received().empty());
}

TEST(PumpAllMessagesTest, DispatchesEveryWaitingMessageUnderTheArrowCursor) {
  std::vector<UINT> seen;
  WindowDesc desc;
  desc.proc = [&seen](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(message);
    return 0;
  };
  HWND hwnd = CreatePlatformWindow(std::move(desc));
  // Creating the window already delivers messages of its own; clearing keeps only those the pump
  // dispatches.
  seen.clear();
  // The wait cursor is set first, so an arrow found afterwards shows that the pump put it there.
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  PostMessage(hwnd, WM_KEYDOWN, 'K', 0);  // translated: a WM_CHAR follows

  PumpAllMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(PendingMessageCount(), 0);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  DestroyWindow(hwnd);
}

TEST(PumpAllMessagesTest, LeavesAQuitRequestForTheProgramsOwnLoop) {
  std::vector<UINT> seen;
  WindowDesc desc;
  desc.proc = [&seen](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(message);
    return 0;
  };
  HWND hwnd = CreatePlatformWindow(std::move(desc));
  seen.clear();
  PostQuitMessage(3);
  PostMessage(hwnd, WM_USER + 2, 0, 0);

  PumpAllMessages();
  EXPECT_TRUE(seen.empty()) << "pumping stops at the quit request";
  // The program's own loop still finds everything, the quit request included.
  MSG msg;
  int quitCode = -1;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) quitCode = static_cast<int>(msg.wParam);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(quitCode, 3);
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 2});
  DestroyWindow(hwnd);
}

}  // namespace
