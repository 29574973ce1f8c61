// The language of `rivoza script`: one command a line, words separated by
// blanks, a word in double quotes for a path with blanks (\" and \\ inside
// stand for a quote and a backslash), and '#' at the start of a word
// beginning a comment. A script is parsed whole before any of it runs, so a
// syntax error anywhere means nothing is done.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/session.h"

enum class ScriptVerb {
  kOpen,
  kCurrent,
  kClose,
  kState,
  kClick,
  kCell,
  kRightClick,
  kKey,
  kHover,
  kResize,
  kDragEdge,
  kHostEnable,
  kPostMessage,
  kAnswer,
  kChooseMenu,
  kChooseFile,
  kFinish,
  kCancelAt,
  kHostResult,
  kOutput,
  kScreenshot,
  kScreenshotModal,
  kDrag,
  kDragHover,
  kDragLeave,
  kDropFiles,
  kHoverFiles,
  kAdvance,
  kHostOption,
};

// One command with its arguments already converted: what each verb keeps in
// texts and numbers is listed at ParseScript.
struct ScriptCommand {
  int line = 0;
  ScriptVerb verb = ScriptVerb::kState;
  std::vector<std::string> texts;
  std::vector<long long> numbers;
  Modifier modifiers = Modifier::kNone;
};

// Parses a whole script. The arguments each verb keeps:
//   open                 texts: the paths
//   click                numbers: {control ID}
//   cell, rclick         numbers: {cell index}; cell also modifiers
//   key                  numbers: {virtual key}; modifiers
//   resize               numbers: {width, height}
//   drag-edge            numbers: {WMSZ_ side, dx, dy}
//   host-enable          numbers: {0 or 1}
//   post-message         numbers: {wParam, lParam}
//   answer               numbers: {IDOK, IDCANCEL, IDYES or IDNO}
//   choose-menu          numbers: {command ID, or 0 for none}
//   choose-file          texts: {path}, or none for Cancel
//   finish               numbers: {FinishAnswer}
//   cancel-at            numbers: {percent}
//   host-result          texts: {path}; numbers: {code}
//   output               texts: {path}
//   screenshot           texts: {path}
//   screenshot-modal     texts: {path}
//   drag                 numbers: {from cell, to cell}
//   drag-hover           numbers: {cell}
//   drop-files           numbers: {cell, 1 for wide names else 0}; texts: the paths
//   hover-files          numbers: {cell}; texts: the paths
//   advance              numbers: {milliseconds}
//   host-option          texts: {name}; numbers: {value}
// False with the line number and the reason of the first error.
bool ParseScript(std::string_view text, std::vector<ScriptCommand>* commands, int* errorLine,
                 std::string* error);
