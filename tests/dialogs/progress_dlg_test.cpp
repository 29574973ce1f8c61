/*
 * Drives the progress dialog through its methods, its private WM_PROGRESS_* messages and posted
 * input, checking the bar, the percent and status texts, the cancel flag and the owner's enabled
 * state. Each test opens a dialog with Open and then acts on it directly or through SendMessage.
 * The engine helpers ProgressSteps and ProgressCancelled are given only the window handle. Posted
 * clicks and keys stay in the queue until something takes them: ProcessMessages, IsCancelled, a
 * WM_PROGRESS_CHECKCANCEL query or a pump. The order of posting and asking therefore decides what
 * each test sees.
 */
#include "dialogs/progress_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/progress.h"
#include "platform/input.h"
#include "resources/resource_ids.h"
#include "tests/support/dialog_fixture.h"

namespace {

using testing_dialogs::DialogTest;
using testing_dialogs::ItemText;

// Adds a helper that opens a dialog and readers for its status line, percent line and Cancel
// button, all working from the dialog's window handle.
class ProgressDlgTest : public DialogTest {
 protected:
  // A dialog made as the driver makes it: no parent, so the main window is
  // its owner.
  void Open(CProgressDlg& dlg) {
    // A failed ASSERT here only returns from Open, so the calling test keeps running after a
    // failed create.
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(IsWindow(dlg.m_hWnd));
  }
  static std::string Status(const CProgressDlg& dlg) {
    return ItemText(dlg.m_hWnd, IDC_PROGRESS_STATUS);
  }
  static std::string Percent(const CProgressDlg& dlg) {
    return ItemText(dlg.m_hWnd, IDC_PROGRESS_PERCENT);
  }
  static HWND CancelButton(const CProgressDlg& dlg) { return GetDlgItem(dlg.m_hWnd, IDCANCEL); }
};

// The percent line starts as a single space while the status line is empty. A string id passed to
// the constructor replaces the default title.
TEST_F(ProgressDlgTest, OpensFromItsTemplateWithTitleBarAndEmptyLines) {
  CProgressDlg dlg;
  Open(dlg);
  EXPECT_EQ(GetWindowTextString(dlg.m_hWnd), "Davuvuvu 2V");
  EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
  EXPECT_EQ(Status(dlg), "");
  EXPECT_EQ(Percent(dlg), " ");
  EXPECT_EQ(dlg.GetPos(), 0);
  EXPECT_EQ(GetFocus(), CancelButton(dlg)) << "the only tab stop";
  EXPECT_EQ(GetForegroundWindow(), dlg.m_hWnd);

  CProgressDlg titled(IDS_STITCHING);
  ASSERT_TRUE(titled.Create());
  EXPECT_EQ(GetWindowTextString(titled.m_hWnd), "Spojuji snímky.");
}

// A range set before Create is kept and applied when the window is made, and the position then
// starts at the low end, 20, not at 0.
TEST_F(ProgressDlgTest, RangeSetBeforeCreateIsTheBarsRangeWithThePositionAtItsStart) {
  CProgressDlg dlg;
  dlg.SetRange(20, 300);
  Open(dlg);
  HWND bar = GetDlgItem(dlg.m_hWnd, IDC_PROGRESS_BAR);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, 0), 20);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 300);
  EXPECT_EQ(dlg.GetPos(), 20);
}

// The percent text uses the unclamped position and the whole range, while the bar clamps to its
// own range. So 150 in 0..100 shows 50% with the bar at 100, and 5 in 10..110 shows -5% with the
// bar at 10.
TEST_F(ProgressDlgTest, PercentFigureFollowsTheRemainderRule) {
  struct Case {
    int low;
    int high;
    int position;
    const char* shown;
    int bar;
  };
  const Case cases[] = {
      {0, 100, 0, "0%", 0},      {0, 100, 42, "42%", 42},  {0, 100, 100, "100%", 100},
      {0, 30, 10, "33%", 10},    {0, 100, 150, "50%", 100},  // beyond the end: 150 % 100
      {0, 100, 200, "0%", 100},  {10, 110, 5, "-5%", 10},    // below the start
      {40, 40, 40, "100%", 40},  // an empty range does not divide by zero
  };
  for (const Case& c : cases) {
    CProgressDlg dlg;
    Open(dlg);
    dlg.SetRange(c.low, c.high);
    dlg.SetPos(c.position);
    EXPECT_EQ(Percent(dlg), c.shown) << c.low << ".." << c.high << " at " << c.position;
    EXPECT_EQ(dlg.GetPos(), c.bar) << c.low << ".." << c.high << " at " << c.position;
  }
}

// The SETPOS reply is the position before the change, 0 and then 40. Sending 150 leaves the
// position at 100, so the percent reads 100%.
TEST_F(ProgressDlgTest, SetPosMessageIsCappedAtTheEndOfTheRangeAndRepliesWithThePreviousPosition) {
  CProgressDlg dlg;
  Open(dlg);
  dlg.SetRange(0, 100);
  EXPECT_EQ(SendMessage(dlg.m_hWnd, WM_PROGRESS_SETPOS, 40, 0), 0);
  EXPECT_EQ(SendMessage(dlg.m_hWnd, WM_PROGRESS_SETPOS, 150, 0), 40);
  EXPECT_EQ(SendMessage(dlg.m_hWnd, WM_PROGRESS_GETPOS, 0, 0), 100);
  EXPECT_EQ(Percent(dlg), "100%");
  // wParam is a signed 32-bit position.
  EXPECT_EQ(SendMessage(dlg.m_hWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(-5), 0), 100);
  // -5 lies below the range, so the bar clamps to 0 while the percent still shows -5.
  EXPECT_EQ(dlg.GetPos(), 0);
  EXPECT_EQ(Percent(dlg), "-5%");
}

// 5000 lies past the bar's end of 0x1170 = 4464, so the bar stops there. The percent is 5000 * 100
// / 70000 = 7.14, shown as 7%.
TEST_F(ProgressDlgTest, TheBarGetsTheLow16BitsOfEachEndWhileThePercentUsesTheWholeRange) {
  CProgressDlg dlg;
  Open(dlg);
  dlg.SetRange(0, 70000);  // 70000 = 0x11170: the bar's range is 0 .. 0x1170
  dlg.SetPos(5000);
  EXPECT_EQ(dlg.GetPos(), 0x1170) << "clamped to the bar's own range";
  EXPECT_EQ(Percent(dlg), "7%");
}

// The CHECKCANCEL query handles the posted click itself, since its answer turns nonzero with no
// pump in between. Once set, the cancel flag survives a new status text, and a new ProgressSteps
// on the window is refused at unit 0.
TEST_F(ProgressDlgTest, CancelShowsClosingAndEveryLaterQuestionAnswersCancelled) {
  CProgressDlg dlg;
  Open(dlg);
  EXPECT_EQ(SendMessage(dlg.m_hWnd, WM_PROGRESS_CHECKCANCEL, 0, 0), 0);

  ASSERT_TRUE(PostClick(CancelButton(dlg)));
  EXPECT_NE(SendMessage(dlg.m_hWnd, WM_PROGRESS_CHECKCANCEL, 0, 0), 0);
  EXPECT_EQ(Status(dlg), "Zavírám.");
  EXPECT_TRUE(IsWindow(dlg.m_hWnd)) << "Cancel does not close the dialog";

  dlg.SetStatusText("Spojuji snímky.");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(SendMessage(dlg.m_hWnd, WM_PROGRESS_CHECKCANCEL, 0, 0), 0);
    EXPECT_TRUE(dlg.IsCancelled());
  }
  // An engine step asking afterwards stops at its first unit.
  ProgressSteps steps(dlg.m_hWnd, 10, 4);
  EXPECT_FALSE(steps.BeginUnit(0));
}

// Posting alone leaves the closing text unshown, and one ProcessMessages call drains the whole
// queue.
TEST_F(ProgressDlgTest, AClickWaitsInTheQueueUntilTheDialogProcessesMessages) {
  CProgressDlg dlg;
  Open(dlg);
  ASSERT_TRUE(PostClick(CancelButton(dlg)));
  EXPECT_EQ(Status(dlg), "") << "posted, not yet processed";
  EXPECT_GT(PendingMessageCount(), 0);
  dlg.ProcessMessages();
  EXPECT_EQ(PendingMessageCount(), 0);
  EXPECT_EQ(Status(dlg), "Zavírám.");
}

// Enter goes through the dialog's message processing but does nothing: no cancel, no hiding, no
// text change, and the owner stays disabled.
TEST_F(ProgressDlgTest, EnterChangesNothing) {
  CProgressDlg dlg;
  Open(dlg);
  dlg.SetRange(0, 100);
  dlg.SetPos(42);
  ASSERT_TRUE(PostKey(VK_RETURN));
  dlg.ProcessMessages();
  EXPECT_FALSE(dlg.IsCancelled());
  EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
  EXPECT_EQ(Status(dlg), "");
  EXPECT_EQ(Percent(dlg), "42%");
  EXPECT_EQ(dlg.GetPos(), 42);
  EXPECT_FALSE(IsWindowEnabled(MainWindow()));
}

TEST_F(ProgressDlgTest, EscapeCancelsThroughTheDialogButNotThroughThePlainPump) {
  CProgressDlg dlg;
  Open(dlg);
  // PumpAllMessages gives keys to the focused button without the dialog's
  // keyboard handling: Esc does nothing there.
  ASSERT_TRUE(PostKey(VK_ESCAPE));
  PumpAllMessages();
  EXPECT_EQ(SendMessage(dlg.m_hWnd, WM_PROGRESS_CHECKCANCEL, 0, 0), 0);

  // A click still cancels there, because dispatching it runs the button.
  ASSERT_TRUE(PostClick(CancelButton(dlg)));
  PumpAllMessages();
  EXPECT_EQ(Status(dlg), "Zavírám.");

  CProgressDlg second;
  Open(second);
  ASSERT_TRUE(PostKey(VK_ESCAPE));
  // IsCancelled takes the posted Esc from the queue on its own, with no ProcessMessages call
  // before it.
  EXPECT_TRUE(second.IsCancelled());
}

// Close destroys the window, sets m_hWnd to null, enables the owner again and leaves the main
// window in the foreground.
TEST_F(ProgressDlgTest, OwnerIsDisabledWhileTheDialogExistsAndEnabledAtClose) {
  CProgressDlg dlg;
  Open(dlg);
  EXPECT_FALSE(IsWindowEnabled(MainWindow()));
  const HWND hwnd = dlg.m_hWnd;
  EXPECT_TRUE(dlg.Close());
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // The engine asking the old handle finds no dialog and no cancellation.
  EXPECT_FALSE(ProgressCancelled(hwnd));
  EXPECT_EQ(GetForegroundWindow(), MainWindow());
}

// The owner gets back the enabled state it had before Create, so an owner that was already
// disabled stays disabled after Close.
TEST_F(ProgressDlgTest, AnOwnerThatWasDisabledAlreadyStaysDisabledAfterClose) {
  EnableWindow(MainWindow(), FALSE);
  CProgressDlg dlg;
  Open(dlg);
  dlg.Close();
  EXPECT_FALSE(IsWindowEnabled(MainWindow()));
}

// The owner comes from the parent's top-level window, MainWnd here, and not from the window named
// by SetMainWindow, which stays enabled throughout.
TEST_F(ProgressDlgTest, TheOwnerOfAChildParentIsItsTopLevelWindow) {
  CWnd child;
  ASSERT_TRUE(child.CreateEx(WS_CHILD | WS_VISIBLE, "", RECT{0, 0, 10, 10}, &MainWnd(), 7));
  CWnd other;
  ASSERT_TRUE(other.CreateEx(WS_POPUP | WS_VISIBLE, "", RECT{0, 0, 10, 10}, nullptr));
  SetMainWindow(other.m_hWnd);

  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(&child));
  EXPECT_FALSE(IsWindowEnabled(MainWindow())) << "the child's top-level window";
  EXPECT_TRUE(IsWindowEnabled(other.m_hWnd));
  dlg.Close();
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
}

// The destructor closes a window that is still open, so leaving scope affects the owner just as
// Close does.
TEST_F(ProgressDlgTest, DestroyingTheObjectWithItsWindowOpenClosesItAndEnablesTheOwner) {
  HWND hwnd = nullptr;
  {
    CProgressDlg dlg;
    Open(dlg);
    hwnd = dlg.m_hWnd;
    ASSERT_FALSE(IsWindowEnabled(MainWindow()));
  }
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
}

// Subclassing the percent control counts its WM_SETTEXT messages. A repeated position sends no
// text, whether it comes from SetPos or from WM_PROGRESS_SETPOS; only a new value does.
TEST_F(ProgressDlgTest, TheSamePositionTwiceDoesNotSetThePercentTextAgain) {
  CProgressDlg dlg;
  Open(dlg);
  HWND percent = GetDlgItem(dlg.m_hWnd, IDC_PROGRESS_PERCENT);
  int texts = 0;
  WindowProc original;
  // original is captured by reference so the lambda calls the procedure that SetWindowProcedure
  // returned, falling back to DefWindowProc when there was none.
  original = SetWindowProcedure(percent, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_SETTEXT) ++texts;
    return original ? original(h, m, w, l) : DefWindowProc(h, m, w, l);
  });

  dlg.SetPos(42);
  EXPECT_EQ(texts, 1);
  dlg.SetPos(42);
  SendMessage(dlg.m_hWnd, WM_PROGRESS_SETPOS, 42, 0);
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(Percent(dlg), "42%");
  dlg.SetPos(43);
  EXPECT_EQ(texts, 2);
}

// From 40, ten steps spread over seven units give 41, 42, 44, 45, 47, 48 and 50. These fit 40 + (i
// + 1) * 10 / 7, rounded down, after unit i.
TEST_F(ProgressDlgTest, EngineStepsMoveTheBarThroughTheMessages) {
  CProgressDlg dlg;
  Open(dlg);
  dlg.SetRange(0, 100);
  dlg.SetPos(40);
  ProgressSteps steps(dlg.m_hWnd, 10, 7);
  std::vector<int> positions;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(steps.BeginUnit(i));
    positions.push_back(dlg.GetPos());
  }
  EXPECT_EQ(positions, (std::vector<int>{41, 42, 44, 45, 47, 48, 50}));
  EXPECT_EQ(Percent(dlg), "50%");

  // A click arriving during a step stops it at the next question.
  ProgressSteps next(dlg.m_hWnd, 10, 5);
  ASSERT_TRUE(next.BeginUnit(0));
  PostClick(CancelButton(dlg));
  // BeginUnit(1) sees the click posted after unit 0 and returns false without moving the bar from
  // 52.
  EXPECT_FALSE(next.BeginUnit(1));
  EXPECT_EQ(dlg.GetPos(), 52);
}

// FillToEnd sets the position to the high end of the range, here 90, so the percent reads 100%.
TEST_F(ProgressDlgTest, FillToEndMovesTheBarToTheEndOfTheRange) {
  CProgressDlg dlg;
  Open(dlg);
  dlg.SetRange(0, 90);
  dlg.SetPos(30);
  dlg.FillToEnd();
  EXPECT_EQ(dlg.GetPos(), 90);
  EXPECT_EQ(Percent(dlg), "100%");
}

// With no window, SetPos returns 0, GetPos reads 0, Close returns false and the owner is left
// enabled.
TEST_F(ProgressDlgTest, WithoutAWindowEveryOperationIsHarmless) {
  CProgressDlg dlg;  // never created
  dlg.SetStatusText("Spojuji snímky.");
  dlg.SetRange(0, 30);
  EXPECT_EQ(dlg.SetPos(10), 0);
  EXPECT_EQ(dlg.GetPos(), 0);
  dlg.FillToEnd();
  EXPECT_FALSE(dlg.IsCancelled());
  EXPECT_FALSE(dlg.Close());
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
}

// A module state holding no resources has no template to find. Create returns false, m_hWnd stays
// null and the owner is never disabled.
TEST_F(ProgressDlgTest, CreateWithoutItsTemplateFailsAndLeavesTheOwnerEnabled) {
  AFX_MODULE_STATE empty;  // a module state without any resources
  CModuleStateGuard guard(&empty);
  CProgressDlg dlg;
  EXPECT_FALSE(dlg.Create());
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  EXPECT_FALSE(dlg.IsCancelled());
}

// After draining the queue, ProcessMessages leaves a WM_QUIT with exit code 4 in it, so the
// program's own loop can still end.
TEST_F(ProgressDlgTest, AQuitMessageTakenWhilePumpingIsLeftForTheProgramsLoop) {
  CProgressDlg dlg;
  Open(dlg);
  PostQuitMessage(4);
  PostClick(CancelButton(dlg));
  dlg.ProcessMessages();
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 4u);
}

}  // namespace
