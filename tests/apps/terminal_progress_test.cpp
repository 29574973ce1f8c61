/*
 * Tests the terminal presenter for progress dialogs in two layers: RenderProgressLine, a pure
 * function that lays out status, bar and percent for a given width, and a TerminalProgress object
 * bound to an output stream. The presenter picks up each CProgressDlg as it is created, redraws it
 * as its text, range or position change, and forgets it on Close. The tests pass
 * TerminalProgressOptions positionally: a first flag that, when false, leaves only the final state
 * written; a width of 80; and a third flag that, when true, installs a SIGINT handler while a
 * dialog is shown. Live output starts each redraw with '\r' and ends it with "\x1b[K", and the
 * last redraw ends with a newline.
 */
#include "apps/terminal_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/progress_dlg.h"
#include "resources/resource_ids.h"
#include "tests/support/dialog_fixture.h"

namespace {

using testing_dialogs::DialogTest;

TEST(RenderProgressLineTest, StatusBarAndPercentFitTheWidth) {
  struct Case {
    const char* status;
    int position;
    int low;
    int high;
    const char* percent;
    int width;
    const char* line;
  };
  // The percent text is passed in, not computed, and sits right-aligned in four columns after one
  // space; at full width the bar has 30 cells, so 42 of 0..100 fills 12 of them (42*30/100 = 12.6,
  // rounded down). An empty status leaves no leading space before the bar.
  const Case cases[] = {
      {"Spojuji snímky.", 42, 0, 100, "42%", 80,
       "Spojuji snímky. [############------------------]  42%"},
      {"Spojuji snímky.", 100, 0, 100, "100%", 80,
       "Spojuji snímky. [##############################] 100%"},
      {"", 0, 0, 30, " ", 80, "[------------------------------]     "},
      // Narrow: the bar shrinks down to ten cells, then the status is cut by
      // characters (í and á are two bytes each), without a dangling space.
      {"Zavírám.", 5, 0, 10, "50%", 30, "Zavírám. [######-------]  50%"},
      {"Zavírám pomalu.", 5, 0, 10, "50%", 25, "Zavírá [#####-----]  50%"},
      {"Zavírám pomalu.", 5, 0, 10, "50%", 27, "Zavírám [#####-----]  50%"},
      // Outside the range the bar stays within its frame.
      {"x", 150, 0, 100, "50%", 80, "x [##############################]  50%"},
      {"x", -5, 0, 100, "-5%", 80, "x [------------------------------]  -5%"},
      {"x", 7, 7, 7, "100%", 80, "x [##############################] 100%"},
  };
  for (const Case& c : cases) {
    const std::string line =
        RenderProgressLine(c.status, c.position, c.low, c.high, c.percent, c.width);
    EXPECT_EQ(line, c.line) << c.status << " width " << c.width;
  }
}

// The pieces of presenter output between carriage returns.
std::vector<std::string> Redraws(const std::string& output) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while ((start = output.find('\r', start)) != std::string::npos) {
    const std::size_t end = output.find('\r', start + 1);
    pieces.push_back(output.substr(start + 1, end == std::string::npos ? end : end - start - 1));
    start = start + 1;
  }
  return pieces;
}

class TerminalProgressTest : public DialogTest {};

TEST_F(TerminalProgressTest, LiveLineIsRedrawnOnlyWhenItChangesAndEndsWithTheFinalState) {
  std::ostringstream out;
  // No call links the presenter to the dialog: it finds the dialog on its own when the dialog is
  // created, as the Dialog() checks before and after the block show.
  TerminalProgress presenter(out, TerminalProgressOptions{true, 80, false});
  {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(presenter.Dialog(), dlg.m_hWnd);
    dlg.SetStatusText("Spojuji snímky.");
    dlg.SetRange(0, 100);
    dlg.SetPos(0);
    // SetPos only records the change, so the last redraw still shows 0% until ProcessMessages
    // gives the presenter its turn.
    dlg.SetPos(42);
    EXPECT_EQ(Redraws(out.str()).back(),
              "Spojuji snímky. [------------------------------]   0%\x1b[K")
        << "drawn when the thread next looks for messages";
    dlg.ProcessMessages();
    EXPECT_EQ(Redraws(out.str()).back(),
              "Spojuji snímky. [############------------------]  42%\x1b[K");
    // A position equal to the one already shown must add no bytes to the stream.
    const std::size_t before = out.str().size();
    dlg.SetPos(42);
    dlg.ProcessMessages();
    EXPECT_EQ(out.str().size(), before) << "nothing changed, nothing written";
    // FillToEnd moves the bar to 100%, and Close writes that state as the last redraw, ending the
    // line with a newline.
    dlg.FillToEnd();
    dlg.Close();
  }
  EXPECT_EQ(presenter.Dialog(), nullptr);

  const std::vector<std::string> redraws = Redraws(out.str());
  ASSERT_GE(redraws.size(), 3u);
  EXPECT_EQ(redraws.end()[-1],
            "Spojuji snímky. [##############################] 100%\x1b[K\n");
  // Checks the whole output: no two consecutive redraws are identical.
  for (std::size_t i = 1; i < redraws.size(); ++i) {
    EXPECT_NE(redraws[i], redraws[i - 1]) << "the same line drawn twice";
  }
}

TEST_F(TerminalProgressTest, QuietOrNotATerminalWritesOnlyTheFinalState) {
  std::ostringstream out;
  // With the first flag false, SetPos calls write nothing, and Close writes one plain line with no
  // '\r' and no "\x1b[K".
  TerminalProgress presenter(out, TerminalProgressOptions{false, 80, false});
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.SetStatusText("Spojuji snímky.");
  dlg.SetRange(0, 30);
  for (int position = 0; position <= 30; position += 10) dlg.SetPos(position);
  EXPECT_EQ(out.str(), "");
  dlg.Close();
  EXPECT_EQ(out.str(), "Spojuji snímky. [##############################] 100%\n");
}

// A window that is not a CProgressDlg is ignored even when its text changes.
TEST_F(TerminalProgressTest, OtherDialogsAreNotPresented) {
  std::ostringstream out;
  TerminalProgress presenter(out, TerminalProgressOptions{true, 80, false});
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(WS_POPUP | WS_VISIBLE, "not a progress dialog", RECT{0, 0, 50, 50},
                             nullptr));
  plain.SetWindowText("changed");
  plain.DestroyWindow();
  EXPECT_EQ(out.str(), "");
}

// Passing a null new action makes sigaction only report the current SIGINT handler without
// changing it.
void (*CurrentInterruptHandler())(int) {
  struct sigaction action {};
  sigaction(SIGINT, nullptr, &action);
  return action.sa_handler;
}

TEST_F(TerminalProgressTest, CtrlCIsTheCancelButtonWhileTheDialogIsShown) {
  const auto before = CurrentInterruptHandler();
  std::ostringstream out;
  TerminalProgress presenter(out, TerminalProgressOptions{false, 80, true});
  EXPECT_EQ(CurrentInterruptHandler(), before) << "no dialog, no handler";

  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_NE(CurrentInterruptHandler(), before);
  dlg.SetStatusText("Spojuji snímky.");
  dlg.SetRange(0, 100);
  dlg.SetPos(42);

  // raise runs the handler synchronously on this thread; it only sets a flag, so the status text
  // is still unchanged right afterwards. The Cancel click happens inside IsCancelled, and only
  // then does the status read "Zavírám.".
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_EQ(testing_dialogs::ItemText(dlg.m_hWnd, IDC_PROGRESS_STATUS), "Spojuji snímky.")
      << "the signal only raises a flag";
  EXPECT_TRUE(dlg.IsCancelled()) << "the next pump clicks Cancel";
  EXPECT_EQ(testing_dialogs::ItemText(dlg.m_hWnd, IDC_PROGRESS_STATUS), "Zavírám.");

  dlg.Close();
  // Close restores the earlier handler and prints the cancelled state at the position it had
  // reached, 42%.
  EXPECT_EQ(CurrentInterruptHandler(), before);
  EXPECT_EQ(out.str(), "Zavírám. [############------------------]  42%\n");
}

}  // namespace
