/*
 * Presents a progress dialog as one terminal line. TerminalProgress registers as a window observer
 * and an input poller at construction. WindowChanged starts presenting when a top-level window
 * shaped like a progress dialog is shown, marks the line dirty when that dialog's child controls
 * change, and finishes when the dialog is hidden or destroyed. Poll runs on each message check: it
 * redraws a dirty line and turns a pending SIGINT into a click on Cancel. One file-level flag and
 * one saved signal action carry the Ctrl-C state between the handler, Begin, Finish and Poll.
 */
#include "apps/terminal_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/controls.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "resources/resource_ids.h"

namespace {

// The only state the SIGINT handler touches. Begin, Finish and Poll clear it, so a Ctrl-C caught
// before one dialog cannot cancel a later one.
volatile std::sig_atomic_t g_interruptRequested = 0;
// The SIGINT action that was in place before Begin installed OnInterrupt; Finish puts it back. It
// is file-wide, so every presenter shares it.
struct sigaction g_previousAction;

extern "C" void OnInterrupt(int) { g_interruptRequested = 1; }

// Characters, not bytes: UTF-8 continuation bytes do not start one.
std::size_t CharacterCount(std::string_view text) {
  // Counts the bytes that are not of the form 10xxxxxx, so "é", stored as C3 A9, counts once.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first count characters of text.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  // Stops at the lead byte of character number count+1. A count of 0 gives an empty view, and a
  // text of no more than count characters comes back whole.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::string_view Trim(std::string_view text) {
  // Only spaces are trimmed; an empty or all-space text gives an empty view.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

constexpr int kBarWidth = 30;
constexpr int kMinimumBarWidth = 10;
constexpr int kPercentWidth = 4;

}  // namespace

TerminalProgressOptions StderrProgressOptions(bool quiet) {
  TerminalProgressOptions options;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  options.live = terminal && !quiet;
  winsize size{};
  if (terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    options.width = size.ws_col;
  } else if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) options.width = value;
  }
  return options;
}

std::string RenderProgressLine(std::string_view status, int position, int low, int high,
                               std::string_view percent, int width) {
  percent = Trim(percent);
  status = Trim(status);
  // " [" + bar + "] " + percent, and one column spare so the terminal never
  // wraps the line.
  const int fixed = 4 + kPercentWidth + 1;
  const int statusColumns = static_cast<int>(CharacterCount(status));
  // Worked: at width 80 with a 20-character status, 80 - 9 - 20 = 51, which is clamped to a
  // 30-column bar. At width 40 with a 50-character status, the bar drops to its 10-column floor.
  int barWidth = std::clamp(width - fixed - statusColumns, kMinimumBarWidth, kBarWidth);
  const int room = std::max(0, width - fixed - barWidth);
  // room is what is left for the status. At width 40 with a 10-column bar it is 21, so the status
  // is cut to 21 characters and the line is 21 + 1 + 1 + 10 + 2 + 4 = 39 columns. The trim after
  // the cut drops any space the cut leaves at the end.
  if (statusColumns > room) {
    status = Trim(FirstCharacters(status, static_cast<std::size_t>(room)));
  }

  const long long span = static_cast<long long>(high) - low;
  // An empty range shows a full bar once position reaches high, and an empty bar before that.
  // Otherwise position 50 in 0..100 fills 50 * 30 / 100 = 15 of 30 columns. The 64-bit product
  // cannot overflow, and the clamp covers positions outside the range.
  long long filled = span == 0 ? (position >= high ? barWidth : 0)
                               : (static_cast<long long>(position) - low) * barWidth / span;
  filled = std::clamp<long long>(filled, 0, barWidth);

  std::string line(status);
  if (!line.empty()) line += ' ';
  line += '[';
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(barWidth - filled), '-');
  line += "] ";
  // Pads the percent on the left to four columns, so "7%" becomes "  7%"; a longer figure is
  // written as it is.
  if (percent.size() < kPercentWidth) line.append(kPercentWidth - percent.size(), ' ');
  line += percent;
  return line;
}

TerminalProgress::TerminalProgress(std::ostream& out, TerminalProgressOptions options)
    : m_out(out), m_options(options) {
  // Registered here and removed in the destructor, so the presenter sees windows and message
  // checks only while it exists.
  AddWindowObserver(this);
  m_pollerToken = AddInputPoller([this] { Poll(); });
}

TerminalProgress::~TerminalProgress() {
  // A dialog still shown at destruction is finished first. Its final line is written and the
  // previous SIGINT action restored before the poller is removed.
  if (m_dialog != nullptr) Finish();
  RemoveInputPoller(m_pollerToken);
  RemoveWindowObserver(this);
}

bool TerminalProgress::IsProgressDialog(HWND hwnd) const {
  // A progress dialog needs all three: a top-level window, a progress-bar-class control under
  // IDC_PROGRESS_BAR, and a Cancel button.
  if (GetParent(hwnd) != nullptr) return false;
  HWND bar = GetDlgItem(hwnd, IDC_PROGRESS_BAR);
  return bar != nullptr &&
         GetWindowClassName(bar) == ControlClassName(ControlKind::kProgressBar) &&
         GetDlgItem(hwnd, IDCANCEL) != nullptr;
}

void TerminalProgress::WindowChanged(HWND hwnd, WindowEvent event) {
  // While idle, only a newly shown progress dialog matters. While one is presented, other
  // top-level windows are ignored until it ends.
  if (m_dialog == nullptr) {
    if (event == WindowEvent::kShown && IsProgressDialog(hwnd)) Begin(hwnd);
    return;
  }
  // Hiding counts like destroying, so a dialog that is only hidden still gets its final line.
  if (hwnd == m_dialog && (event == WindowEvent::kDestroying || event == WindowEvent::kHidden)) {
    Finish();
    return;
  }
  // Changes come in bursts (the bar, then the percent figure); the line is
  // redrawn once they are done, when the thread next looks for messages.
  if ((event == WindowEvent::kTextChanged || event == WindowEvent::kStateChanged) &&
      GetParent(hwnd) == m_dialog) {
    m_dirty = true;
  }
}

std::string TerminalProgress::CurrentLine() const {
  HWND bar = GetDlgItem(m_dialog, IDC_PROGRESS_BAR);
  const int position = static_cast<int>(SendMessage(bar, PBM_GETPOS, 0, 0));
  // PBM_GETRANGE with TRUE answers the low limit, and with FALSE the high one.
  const int low = static_cast<int>(SendMessage(bar, PBM_GETRANGE, TRUE, 0));
  const int high = static_cast<int>(SendMessage(bar, PBM_GETRANGE, FALSE, 0));
  return RenderProgressLine(GetWindowTextString(GetDlgItem(m_dialog, IDC_PROGRESS_STATUS)),
                            position, low, high,
                            GetWindowTextString(GetDlgItem(m_dialog, IDC_PROGRESS_PERCENT)),
                            m_options.width);
}

void TerminalProgress::Begin(HWND dialog) {
  m_dialog = dialog;
  // Forgetting the last line makes the first Redraw write, even when it matches the previous
  // dialog's final line.
  m_shown.clear();
  g_interruptRequested = 0;
  if (m_options.interruptCancels) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action once the handler has run, so a second Ctrl-C ends
    // the program.
    action.sa_flags = SA_RESETHAND;
    // Finish restores the saved action only when this call succeeded.
    m_handlerInstalled = sigaction(SIGINT, &action, &g_previousAction) == 0;
  }
  Redraw();
}

void TerminalProgress::Redraw() {
  // Cleared even when nothing is written, so a non-live presenter does not call Redraw again on
  // every poll.
  m_dirty = false;
  if (!m_options.live) return;
  const std::string line = CurrentLine();
  // An identical line is not rewritten, which keeps bursts of unchanged updates off the terminal.
  if (line == m_shown) return;
  m_shown = line;
  // Back to the start of the line, the line, and clear what a longer one left.
  m_out << '\r' << line << "\x1b[K" << std::flush;
}

void TerminalProgress::Finish() {
  // Written in both modes. In live mode it replaces the line in place and ends it, so later output
  // starts on a fresh line; otherwise it is the only line the dialog produces.
  const std::string line = CurrentLine();
  if (m_options.live) {
    m_out << '\r' << line << "\x1b[K\n" << std::flush;
  } else {
    m_out << line << '\n' << std::flush;
  }
  if (m_handlerInstalled) sigaction(SIGINT, &g_previousAction, nullptr);
  m_handlerInstalled = false;
  g_interruptRequested = 0;
  m_dialog = nullptr;
  m_shown.clear();
  m_dirty = false;
}

void TerminalProgress::Poll() {
  if (m_dialog != nullptr && m_dirty) Redraw();
  // The flag is consumed even when no dialog is shown, so a stray Ctrl-C is dropped and cannot
  // click a later Cancel.
  if (g_interruptRequested == 0) return;
  g_interruptRequested = 0;
  if (m_dialog != nullptr) PostClick(GetDlgItem(m_dialog, IDCANCEL));
}
