/*
 * Runs a parsed script against a component session, one command after another, turning each verb
 * into a session call, a queued answer, a host setting or a JSON line. Run walks the list through
 * RunNext, which keeps the line and reason of the first failure. The index m_next and the failure
 * fields are shared with ActWhileDragging, which the session calls from inside a held drag, so
 * commands run within the drag loop move the same index forward. Answers to boxes, menus, file
 * dialogs and the finish dialog must be queued before the command that brings them up.
 */
#include "apps/script_runner.h"

#include "apps/script_screenshot.h"
#include "apps/script_state.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

// The message the cell grid posts to the Panorama dialog to have a text
// shown: wParam 0 with a string ID, 1 with an error number.
constexpr UINT kShowGridMessage = WM_USER + 1;

int Int(long long value) { return static_cast<int>(value); }

}  // namespace

// Members are built in declaration order: m_host wraps m_reference and writes to lines, m_events
// writes to lines and sees m_host, and the session acts through m_host and reports to m_events.
ScriptRunner::ScriptRunner(JsonLines& lines)
    : m_lines(lines),
      m_host(m_reference, lines),
      m_events(lines, m_host),
      m_session(m_host, &m_events) {
  // Each time a held drag waits for the person, the following script commands are run from inside
  // the drag loop.
  m_session.SetDragWaiter([this] { return ActWhileDragging(); });
}

bool ScriptRunner::Start(std::string* error, Language language) {
  return m_session.Start(error, language);
}

bool ScriptRunner::Run(const std::vector<ScriptCommand>& commands, int* failedLine,
                       std::string* error) {
  // m_commands is set only while Run is active; ActWhileDragging checks it for null, so a drag
  // waiting outside Run runs no commands and is let go.
  m_commands = &commands;
  m_next = 0;
  m_failed = false;
  while (!m_failed && m_next < commands.size()) RunNext();
  m_commands = nullptr;
  if (!m_failed) return true;
  *failedLine = m_failedLine;
  *error = m_error;
  return false;
}

bool ScriptRunner::RunNext() {
  // The index moves on before Execute, so a drag started by this command finds m_next at the
  // following command, and commands it runs inside the drag are not run again after Execute
  // returns.
  const ScriptCommand& command = (*m_commands)[m_next++];
  std::string error;
  if (Execute(command, &error)) return true;
  // A failure inside a held drag has been recorded already.
  if (!m_failed) {
    m_failed = true;
    m_failedLine = command.line;
    m_error = error;
  }
  return false;
}

bool ScriptRunner::ActWhileDragging() {
  // The command is looked at without moving the index, so a refused one stays unrun and the
  // failure names its own line; for example `drag 0 3` followed by `click 1001` fails at the click
  // and the drag is let go.
  while (m_commands != nullptr && !m_failed && m_next < m_commands->size()) {
    const ScriptCommand& command = (*m_commands)[m_next];
    switch (command.verb) {
      case ScriptVerb::kOpen:
      case ScriptVerb::kClose:
      case ScriptVerb::kClick:
      case ScriptVerb::kCell:
      case ScriptVerb::kRightClick:
      case ScriptVerb::kKey:
      case ScriptVerb::kHover:
      case ScriptVerb::kResize:
      case ScriptVerb::kDragEdge:
      case ScriptVerb::kHostEnable:
      case ScriptVerb::kPostMessage:
      case ScriptVerb::kDrag:
      case ScriptVerb::kDropFiles:
      case ScriptVerb::kHoverFiles:
        // Verbs that would start other input are refused; everything else (state, current,
        // screenshots, answers, advance, host settings, drag-hover, drag-leave) falls through and
        // runs.
        m_failed = true;
        m_failedLine = command.line;
        m_error = "a drag is held: only drag-hover, drag-leave, advance, state, screenshot, "
                  "current and the answers may come before drag-leave";
        return false;
      default:
        break;
    }
    if (!RunNext()) return false;
    // Only these hand control back to the drag loop with true; other allowed commands keep it
    // reading the script.
    if (command.verb == ScriptVerb::kDragHover || command.verb == ScriptVerb::kDragLeave) {
      return true;
    }
  }
  // The script ended or failed while the drag was held: false lets the drag go.
  return false;
}

bool ScriptRunner::RequireDialog(std::string* error) {
  if (m_session.Dialog() != nullptr) return true;
  *error = "the dialog is not open";
  return false;
}

bool ScriptRunner::Execute(const ScriptCommand& command, std::string* error) {
  const std::vector<long long>& n = command.numbers;
  switch (command.verb) {
    case ScriptVerb::kOpen: {
      // Scoped to this case, so it lasts exactly as long as the Open call.
      const ExpectedFiles expected(m_reference, command.texts);
      // Open never fails the script; whether a dialog came back is written as a JSON line.
      m_lines.Write(JsonObject().Bool("open", m_session.Open(command.texts) != nullptr));
      return true;
    }
    case ScriptVerb::kCurrent:
      m_lines.Write(JsonObject().Bool("current", m_session.Component().Current() != nullptr));
      return true;
    case ScriptVerb::kClose:
      // Fails only without a dialog; Close itself reports true once one exists.
      return RequireDialog(error) && m_session.Close();
    case ScriptVerb::kState:
      // Written with or without a dialog: DescribeState reports open false for a null handle.
      m_lines.Write(DescribeState(m_session.Dialog(), m_session.MainWindow(),
                                  m_session.Component().Describe(), m_session.LastEffect()));
      return true;
    case ScriptVerb::kClick:
      return m_session.ClickControl(Int(n[0]), error);
    case ScriptVerb::kCell:
      return m_session.ClickCell(Int(n[0]), command.modifiers, error);
    case ScriptVerb::kRightClick:
      return m_session.RightClickCell(Int(n[0]), error);
    case ScriptVerb::kKey:
      return m_session.Key(static_cast<WPARAM>(n[0]), command.modifiers, error);
    case ScriptVerb::kHover:
      if (!RequireDialog(error)) return false;
      m_session.HoverDialog();
      return true;
    case ScriptVerb::kResize:
      return m_session.Resize(Int(n[0]), Int(n[1]), error);
    case ScriptVerb::kDragEdge:
      return m_session.DragEdge(Int(n[0]), Int(n[1]), Int(n[2]), error);
    case ScriptVerb::kHostEnable:
      // As when the host opens or closes a modal window of its own; the
      // person's pointer then moves over the dialog, which is how the
      // dialog comes to see the change.
      EnableWindow(m_session.MainWindow(), n[0] != 0 ? TRUE : FALSE);
      m_session.HoverDialog();
      m_session.Pump();
      return true;
    case ScriptVerb::kPostMessage:
      if (!RequireDialog(error)) return false;
      PostMessage(m_session.Dialog(), kShowGridMessage, static_cast<WPARAM>(n[0]),
                  static_cast<LPARAM>(n[1]));
      m_session.Pump();
      return true;
    case ScriptVerb::kAnswer:
      // The answer waits in the session's queue; AnswerMessageBox takes queued answers in order.
      m_session.QueueBoxAnswer(Int(n[0]));
      return true;
    case ScriptVerb::kChooseMenu:
      m_session.QueueMenuChoice(static_cast<UINT>(n[0]));
      return true;
    case ScriptVerb::kChooseFile:
      m_session.QueueFileAnswer(command.texts.empty() ? std::nullopt
                                                      : std::optional(command.texts[0]));
      return true;
    case ScriptVerb::kFinish:
      m_session.QueueFinishAnswer(static_cast<FinishAnswer>(n[0]));
      return true;
    case ScriptVerb::kCancelAt:
      // Arms a percent; WindowChanged clicks Cancel once a progress bar reaches it.
      m_session.CancelAt(Int(n[0]));
      return true;
    case ScriptVerb::kHostResult:
      // host-result and output only set up the wrapped host for later calls; nothing is written
      // now.
      m_host.SetLoadResult(command.texts[0], Int(n[0]));
      return true;
    case ScriptVerb::kOutput:
      m_host.SetOutput(command.texts[0]);
      return true;
    case ScriptVerb::kScreenshot:
      if (!RequireDialog(error)) return false;
      // A screenshot that cannot be taken or written does not fail the script: the event says so
      // with written false.
      m_lines.Write(WriteScreenshot(m_session.Dialog(), command.texts[0]));
      return true;
    case ScriptVerb::kScreenshotModal:
      // Queued with the events listener rather than taken now.
      m_events.QueueModalScreenshot(command.texts[0]);
      return true;
    case ScriptVerb::kDrag:
      return m_session.DragCells(Int(n[0]), Int(n[1]), error);
    case ScriptVerb::kDragHover:
      return m_session.DragHover(Int(n[0]), error);
    case ScriptVerb::kDragLeave:
      return m_session.DragLeave(error);
    case ScriptVerb::kDropFiles: {
      const ExpectedFiles expected(m_reference, command.texts);
      return m_session.DropFiles(Int(n[0]), n[1] != 0, command.texts, error);
    }
    case ScriptVerb::kHoverFiles:
      return m_session.HoverFiles(Int(n[0]), command.texts, error);
    case ScriptVerb::kAdvance:
      // The clock moves on by the given milliseconds; while a drag is held the message queue is
      // left to the drag loop, which is running this command.
      AdvanceTickCount(static_cast<DWORD>(n[0]));
      if (!m_session.DragHeld()) m_session.Pump();
      return true;
    case ScriptVerb::kHostOption: {
      // The component answers: while its dialog is open it keeps what the
      // dialog opened with, and that refusal is an answer, not a failure.
      const bool accepted = m_session.Component().SetHostExtension(command.texts[0], n[0]);
      const JsonObject option = JsonObject().String("name", command.texts[0]).Number("value", n[0]);
      m_lines.Write(JsonObject().Object("hostOption", option).Bool("accepted", accepted));
      return true;
    }
  }
  *error = "unknown command";
  return false;
}
