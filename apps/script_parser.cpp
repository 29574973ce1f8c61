/*
 * Parses script text into ScriptCommand records, one command per line, and stops at the first bad
 * line with its number and the reason. Each line is split into words: blanks separate them, double
 * quotes group them, and # starts a comment. The first word is looked up in the verb table, and
 * that entry's parser checks the remaining words and appends to the command's numbers and texts in
 * argument order. Every number is range-checked here, so each command returned holds only values
 * within the limits of its verb.
 */
#include "apps/script_parser.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "apps/image_io.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

using Words = std::vector<std::string>;

// Splits a line into words; false for a quote left open.
bool SplitWords(std::string_view line, Words* words, std::string* error) {
  std::size_t at = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (at < line.size()) {
    // Carriage returns count as blanks, so lines from CRLF files parse the same as LF lines.
    if (blank(line[at])) {
      ++at;
      continue;
    }
    // A # starts a comment only where a word would begin; inside a bare or quoted word it is kept,
    // so a#b is a single word.
    if (line[at] == '#') break;
    std::string word;
    if (line[at] == '"') {
      ++at;
      bool closed = false;
      while (at < line.size()) {
        const char c = line[at++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\')) {
          word += line[at++];
        } else {
          word += c;
        }
      }
      // A line that ends inside quotes fails the whole parse rather than closing the word
      // silently.
      if (!closed) {
        *error = "a quoted word is not closed";
        return false;
      }
    } else {
      while (at < line.size() && !blank(line[at])) word += line[at++];
    }
    // An empty quoted word "" still adds an empty word.
    words->push_back(word);
  }
  return true;
}

// A whole decimal number from low to high.
bool ParseWhole(const std::string& text, long long low, long long high, long long* value) {
  // Empty text is refused first, because strtoll would otherwise read it as 0 and pass.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // strtoll accepts a leading sign, so +5 passes; trailing characters, an overflow reported
  // through errno, or a value outside low..high all fail.
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

// Names of keys and modifiers are taken in any case.
bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Reads the modifier words from words[first] on into command.
bool ParseModifiers(const Words& words, std::size_t first, ScriptCommand* command,
                    std::string* error) {
  // Every remaining word must be a modifier; a repeated one is ORed in again, so ctrl ctrl means
  // the same as ctrl.
  for (std::size_t k = first; k < words.size(); ++k) {
    Modifier one = Modifier::kNone;
    if (Same(words[k], "ctrl")) {
      one = Modifier::kCtrl;
    } else if (Same(words[k], "alt")) {
      one = Modifier::kAlt;
    } else if (Same(words[k], "shift")) {
      one = Modifier::kShift;
    } else {
      *error = "'" + words[k] + "' is not ctrl, alt or shift";
      return false;
    }
    command->modifiers = command->modifiers | one;
  }
  return true;
}

struct KeyName {
  const char* name;
  WPARAM key;
};

// Several names share a key, such as Return and Enter, or Escape and Esc.
constexpr KeyName kKeyNames[] = {
    {"Return", VK_RETURN}, {"Enter", VK_RETURN},  {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
    {"Delete", VK_DELETE}, {"Backspace", VK_BACK}, {"Tab", VK_TAB},      {"Space", VK_SPACE},
    {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Up", VK_UP},         {"Down", VK_DOWN},
    {"Home", VK_HOME},     {"End", VK_END},       {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},
    {"Apps", VK_APPS},
};

// The virtual key of a key's name: the names above, F1 to F12, a letter or a
// digit. Case does not matter.
bool KeyOfName(const std::string& name, WPARAM* key) {
  for (const KeyName& entry : kKeyNames) {
    if (Same(name, entry.name)) {
      *key = entry.key;
      return true;
    }
  }
  long long number = 0;
  // F1 to F12 map to consecutive keys from VK_F1, so F5 gives VK_F1 + 4; F0 or F13 fails the range
  // check and the name is refused, while a lone F falls through to the letter F below.
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') &&
      ParseWhole(name.substr(1), 1, 12, &number)) {
    *key = VK_F1 + static_cast<WPARAM>(number - 1);
    return true;
  }
  if (name.size() == 1) {
    // A letter or digit becomes its uppercase ASCII code, so a and A give the same key.
    const int c = std::toupper(static_cast<unsigned char>(name[0]));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      *key = static_cast<WPARAM>(c);
      return true;
    }
  }
  return false;
}

struct Choice {
  const char* word;
  long long value;
};

// One of the words of choices, as its value.
template <std::size_t N>
bool ParseChoice(const std::string& word, const Choice (&choices)[N], long long* value) {
  // Unlike key and modifier names, these words are matched with case.
  for (const Choice& choice : choices) {
    if (word == choice.word) {
      *value = choice.value;
      return true;
    }
  }
  return false;
}

constexpr Choice kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
constexpr Choice kFinishAnswers[] = {{"keep", static_cast<long long>(FinishAnswer::kKeep)},
                                     {"close", static_cast<long long>(FinishAnswer::kClose)},
                                     {"esc", static_cast<long long>(FinishAnswer::kEsc)}};
constexpr Choice kSides[] = {{"left", WMSZ_LEFT},         {"right", WMSZ_RIGHT},
                             {"top", WMSZ_TOP},           {"bottom", WMSZ_BOTTOM},
                             {"topleft", WMSZ_TOPLEFT},   {"topright", WMSZ_TOPRIGHT},
                             {"bottomleft", WMSZ_BOTTOMLEFT}, {"bottomright", WMSZ_BOTTOMRIGHT}};

// The bound for IDs and codes that fit a 32-bit int; the low bounds use -kIntMax, so the int
// minimum itself is refused.
constexpr long long kIntMax = 2147483647LL;
// Cell numbers run from 0 to kCellCount - 1.
constexpr long long kCellCount = 16;
// The largest window size or distance a resize or edge drag accepts, 32767.
constexpr long long kMaxWindowSide = 32767;

// What each verb takes; the parse function checks the words after the verb
// and fills the command.
using ArgumentParser = bool (*)(const Words& args, ScriptCommand* command, std::string* error);

bool Count(const Words& args, std::size_t low, std::size_t high, const char* usage,
           std::string* error) {
  // Checks only how many words follow the verb; on failure, usage is put after "expects" as the
  // error.
  if (args.size() >= low && args.size() <= high) return true;
  *error = std::string("expects ") + usage;
  return false;
}

bool Number(const std::string& word, long long low, long long high, const char* what,
            ScriptCommand* command, std::string* error) {
  long long value = 0;
  if (!ParseWhole(word, low, high, &value)) {
    *error = "'" + word + "' is not " + what;
    return false;
  }
  // Each checked value is appended, so a command's numbers follow the order in which its arguments
  // were parsed.
  command->numbers.push_back(value);
  return true;
}

bool NoArguments(const Words& args, ScriptCommand*, std::string* error) {
  return Count(args, 0, 0, "no arguments", error);
}

bool Paths(const Words& args, ScriptCommand* command, std::string*) {
  // open takes any number of paths, none included, without checking them.
  command->texts = args;
  return true;
}

bool ControlId(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 1, 1, "a control ID", error) &&
         Number(args[0], -kIntMax, kIntMax, "a control ID", command, error);
}

bool CellClick(const Words& args, ScriptCommand* command, std::string* error) {
  // Count allows at most three modifier words after the cell.
  return Count(args, 1, 4, "a cell number and optionally ctrl, alt, shift", error) &&
         Number(args[0], 0, kCellCount - 1, "a cell number from 0 to 15", command, error) &&
         ParseModifiers(args, 1, command, error);
}

bool Cell(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 1, 1, "a cell number", error) &&
         Number(args[0], 0, kCellCount - 1, "a cell number from 0 to 15", command, error);
}

bool KeyPress(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 1, 4, "a key name and optionally ctrl, alt, shift", error)) return false;
  WPARAM key = 0;
  if (!KeyOfName(args[0], &key)) {
    *error = "'" + args[0] + "' is not a key this command knows";
    return false;
  }
  // The key goes into numbers before the modifiers are parsed, so it is always numbers[0].
  command->numbers.push_back(static_cast<long long>(key));
  return ParseModifiers(args, 1, command, error);
}

bool Size(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 2, 2, "a width and a height", error) &&
         Number(args[0], 1, kMaxWindowSide, "a width from 1 to 32767", command, error) &&
         Number(args[1], 1, kMaxWindowSide, "a height from 1 to 32767", command, error);
}

bool Edge(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 3, 3, "a side and a distance dx dy", error)) return false;
  long long side = 0;
  if (!ParseChoice(args[0], kSides, &side)) {
    *error = "'" + args[0] +
             "' is not left, right, top, bottom, topleft, topright, bottomleft or bottomright";
    return false;
  }
  // The side comes first in numbers, then dx and dy.
  command->numbers.push_back(side);
  return Number(args[1], -kMaxWindowSide, kMaxWindowSide, "a distance", command, error) &&
         Number(args[2], -kMaxWindowSide, kMaxWindowSide, "a distance", command, error);
}

bool OnOff(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 1, 1, "0 or 1", error) && Number(args[0], 0, 1, "0 or 1", command, error);
}

bool MessageArguments(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 2, 2, "a wParam and an lParam", error) &&
         Number(args[0], 0, kIntMax, "a wParam of 0 or more", command, error) &&
         Number(args[1], -kIntMax, kIntMax, "an lParam", command, error);
}

bool BoxAnswer(const Words& args, ScriptCommand* command, std::string* error) {
  long long answer = 0;
  if (!Count(args, 1, 1, "ok, cancel, yes or no", error)) return false;
  if (!ParseChoice(args[0], kAnswers, &answer)) {
    *error = "'" + args[0] + "' is not ok, cancel, yes or no";
    return false;
  }
  command->numbers.push_back(answer);
  return true;
}

bool MenuChoice(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 1, 1, "a command ID or none", error)) return false;
  // none is stored as 0, which real IDs never use because they start at 1.
  if (args[0] == "none") {
    command->numbers.push_back(0);
    return true;
  }
  return Number(args[0], 1, kIntMax, "a command ID or none", command, error);
}

bool FileChoice(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 1, 1, "a path or cancel", error)) return false;
  // cancel stores no text, so the command's texts stay empty for it.
  if (args[0] != "cancel") command->texts.push_back(args[0]);
  return true;
}

bool FinishChoice(const Words& args, ScriptCommand* command, std::string* error) {
  long long answer = 0;
  if (!Count(args, 1, 1, "keep, close or esc", error)) return false;
  if (!ParseChoice(args[0], kFinishAnswers, &answer)) {
    *error = "'" + args[0] + "' is not keep, close or esc";
    return false;
  }
  command->numbers.push_back(answer);
  return true;
}

bool Percent(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 1, 1, "a percentage", error) &&
         Number(args[0], 0, 100, "a percentage from 0 to 100", command, error);
}

bool HostResult(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 2, 2, "a path and a result code", error)) return false;
  command->texts.push_back(args[0]);
  return Number(args[1], -kIntMax, kIntMax, "a result code", command, error);
}

bool OutputPath(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 1, 1, "a path", error)) return false;
  if (!IsWritableImagePath(args[0])) {
    *error = "the path must end in .png, .jpg, .jpeg, .tif, .tiff or .bmp";
    return false;
  }
  command->texts.push_back(args[0]);
  return true;
}

bool PngPath(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 1, 1, "a path", error)) return false;
  const std::string& path = args[0];
  // Only the text from the last dot counts, and case is ignored, so shot.PNG passes and a path
  // without a dot fails.
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".png") {
    *error = "a screenshot is a PNG file: the path must end in .png";
    return false;
  }
  command->texts.push_back(path);
  return true;
}

bool TwoCells(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 2, 2, "two cell numbers", error) &&
         Number(args[0], 0, kCellCount - 1, "a cell number from 0 to 15", command, error) &&
         Number(args[1], 0, kCellCount - 1, "a cell number from 0 to 15", command, error);
}

// A cell, optionally "wide" when wide is allowed, then one path or more.
bool CellAndPaths(const Words& args, ScriptCommand* command, std::string* error, bool wideAllowed) {
  if (args.size() < 2) {
    *error = wideAllowed ? "expects a cell number, optionally wide, and one path or more"
                         : "expects a cell number and one path or more";
    return false;
  }
  if (!Number(args[0], 0, kCellCount - 1, "a cell number from 0 to 15", command, error)) {
    return false;
  }
  std::size_t first = 1;
  if (wideAllowed) {
    // With wide allowed, a 0 or 1 flag is always pushed after the cell, so a path named wide in
    // that position is read as the flag.
    const bool wide = args[1] == "wide";
    command->numbers.push_back(wide ? 1 : 0);
    if (wide) first = 2;
  }
  // For example, drop-files 3 wide with nothing after it fails here.
  if (first >= args.size()) {
    *error = "expects one path or more after the cell";
    return false;
  }
  command->texts.assign(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
  return true;
}

bool DroppedFiles(const Words& args, ScriptCommand* command, std::string* error) {
  return CellAndPaths(args, command, error, true);
}

bool HoveringFiles(const Words& args, ScriptCommand* command, std::string* error) {
  return CellAndPaths(args, command, error, false);
}

bool Milliseconds(const Words& args, ScriptCommand* command, std::string* error) {
  return Count(args, 1, 1, "a time in milliseconds", error) &&
         Number(args[0], 0, 3600000, "a time from 0 to 3600000 milliseconds", command, error);
}

// The name is passed on as it is: the component decides which names it
// knows.
bool HostOption(const Words& args, ScriptCommand* command, std::string* error) {
  if (!Count(args, 2, 2, "a name and a value", error)) return false;
  command->texts.push_back(args[0]);
  // The range is all of long long, so only text that is not a number, or that overflows, is
  // refused.
  return Number(args[1], std::numeric_limits<long long>::min(),
                std::numeric_limits<long long>::max(), "a whole number", command, error);
}

struct VerbEntry {
  const char* name;
  ScriptVerb verb;
  ArgumentParser parse;
};

// Verb names are matched exactly and with case against this table.
constexpr VerbEntry kVerbs[] = {
    {"open", ScriptVerb::kOpen, Paths},
    {"current", ScriptVerb::kCurrent, NoArguments},
    {"close", ScriptVerb::kClose, NoArguments},
    {"state", ScriptVerb::kState, NoArguments},
    {"click", ScriptVerb::kClick, ControlId},
    {"cell", ScriptVerb::kCell, CellClick},
    {"rclick", ScriptVerb::kRightClick, Cell},
    {"key", ScriptVerb::kKey, KeyPress},
    {"hover", ScriptVerb::kHover, NoArguments},
    {"resize", ScriptVerb::kResize, Size},
    {"drag-edge", ScriptVerb::kDragEdge, Edge},
    {"host-enable", ScriptVerb::kHostEnable, OnOff},
    {"post-message", ScriptVerb::kPostMessage, MessageArguments},
    {"answer", ScriptVerb::kAnswer, BoxAnswer},
    {"choose-menu", ScriptVerb::kChooseMenu, MenuChoice},
    {"choose-file", ScriptVerb::kChooseFile, FileChoice},
    {"finish", ScriptVerb::kFinish, FinishChoice},
    {"cancel-at", ScriptVerb::kCancelAt, Percent},
    {"host-result", ScriptVerb::kHostResult, HostResult},
    {"output", ScriptVerb::kOutput, OutputPath},
    {"screenshot", ScriptVerb::kScreenshot, PngPath},
    {"screenshot-modal", ScriptVerb::kScreenshotModal, PngPath},
    {"drag", ScriptVerb::kDrag, TwoCells},
    {"drag-hover", ScriptVerb::kDragHover, Cell},
    {"drag-leave", ScriptVerb::kDragLeave, NoArguments},
    {"drop-files", ScriptVerb::kDropFiles, DroppedFiles},
    {"hover-files", ScriptVerb::kHoverFiles, HoveringFiles},
    {"advance", ScriptVerb::kAdvance, Milliseconds},
    {"host-option", ScriptVerb::kHostOption, HostOption},
};

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptCommand>* commands, int* errorLine,
                 std::string* error) {
  int line = 0;
  // Lines are split on \n only, and a final line without \n is still read; line counts every line,
  // blank or not, so error numbers match the text.
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view current = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    Words words;
    if (!SplitWords(current, &words, error)) {
      *errorLine = line;
      return false;
    }
    // Blank and comment-only lines produce no command but still count toward line numbers.
    if (words.empty()) continue;
    const VerbEntry* entry = nullptr;
    for (const VerbEntry& candidate : kVerbs) {
      // The scan does not break; the table's names are all distinct, so at most one entry matches.
      if (words[0] == candidate.name) entry = &candidate;
    }
    if (entry == nullptr) {
      *errorLine = line;
      *error = "unknown command '" + words[0] + "'";
      return false;
    }
    ScriptCommand command;
    command.line = line;
    command.verb = entry->verb;
    const Words args(words.begin() + 1, words.end());
    // The parser's message gets the verb as a prefix, such as "resize: expects a width and a
    // height"; commands already parsed stay in commands.
    if (!entry->parse(args, &command, error)) {
      *errorLine = line;
      *error = words[0] + ": " + *error;
      return false;
    }
    commands->push_back(std::move(command));
  }
  // Empty text yields no commands and returns true.
  return true;
}
