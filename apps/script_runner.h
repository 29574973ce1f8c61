// A script session: the reference host, wrapped so that its calls are seen,
// holds a session with the component, and the commands of a parsed script
// act on it one after another as the person would. Everything that appears
// is written as JSON lines (script_events.h, script_host.h), and `state`
// writes what the dialog shows (script_state.h).
#pragma once

#include <string>
#include <vector>

#include "apps/reference_host.h"
#include "apps/script_events.h"
#include "apps/script_host.h"
#include "apps/script_json.h"
#include "apps/script_parser.h"
#include "apps/session.h"

class ScriptRunner {
 public:
  explicit ScriptRunner(JsonLines& lines);
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  ReferenceHost& Host() { return m_reference; }

  // Makes the host's main window and loads the component; false with a
  // reason.
  bool Start(std::string* error, Language language = Language::kCzech);

  // Carries out the commands in order. False at the first one that cannot
  // be carried out (no dialog to act on, no such control or cell, input the
  // window refuses), with its line and the reason; the rest is not run.
  bool Run(const std::vector<ScriptCommand>& commands, int* failedLine, std::string* error);

 private:
  bool Execute(const ScriptCommand& command, std::string* error);
  bool RequireDialog(std::string* error);
  // While a drag is held the drag loop waits for the person: the next
  // commands run from inside it until one moves the pointer on (drag-hover,
  // drag-leave). True when one did; false when the script ended or failed,
  // which lets the drag go.
  bool ActWhileDragging();
  // Runs the next command and records a failure.
  bool RunNext();

  const std::vector<ScriptCommand>* m_commands = nullptr;
  std::size_t m_next = 0;
  bool m_failed = false;
  int m_failedLine = 0;
  std::string m_error;
  JsonLines& m_lines;
  ReferenceHost m_reference;
  ScriptHost m_host;
  ScriptEvents m_events;
  // Last, so that it goes first: unloading the component may still call the
  // host and tell about what appears.
  ComponentSession m_session;
};
