// rivoza script [options] [FILE|-]: a scripted session with the component.
// The script is read and checked whole, then run against the reference host
// and the loaded component; its events and states are the JSON lines on
// stdout.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/commands.h"
#include "apps/script_help.h"
#include "apps/script_json.h"
#include "apps/script_parser.h"
#include "apps/script_runner.h"
#include "apps/session.h"

namespace {

// file is "-" (stdin) until an operand is given; fileGiven lets a second operand be refused.
struct ScriptOptions {
  std::string file = "-";
  bool fileGiven = false;
  bool help = false;
  bool lensGiven = false;
  LensData lens;
  Language language = LanguageFromEnvironment();
};

// "--" is not special here, so it is rejected as an unknown option. --help does not stop the scan,
// so an error after it still ends in a usage error.
int ParseScriptOptions(const Arguments& args, ScriptOptions* options) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--focal" || arg == "--sensor-diagonal") {
      double number = 0;
      if (k + 1 >= args.size() || !ParseDouble(args[k + 1], &number) || number < 0) {
        return UsageError("script", arg + " needs a number of 0 or more");
      }
      ++k;
      (arg == "--focal" ? options->lens.focalLength : options->lens.sensorDiagonal) =
          static_cast<float>(number);
      options->lensGiven = true;
    } else if (arg == "--lang") {
      if (k + 1 >= args.size() || !ParseLanguage(args[k + 1], &options->language)) {
        return UsageError("script", "--lang needs en or cs");
      }
      ++k;
    } else if (arg == "--model") {
      if (k + 1 >= args.size()) return UsageError("script", "--model needs a code");
      options->lens.cameraModel = args[++k];
      options->lensGiven = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("script", "unknown option " + arg);
    } else if (options->fileGiven) {
      return UsageError("script", "expects one script file at most");
    } else {
      options->file = arg;
      options->fileGiven = true;
    }
  }
  return kExitOk;
}

bool ReadScript(const std::string& file, std::string* text) {
  // Binary mode keeps the script's bytes as they are; stdin is read but never closed.
  std::FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    PrintError("cannot read " + file + ": " + std::strerror(errno));
    return false;
  }
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) text->append(buffer, count);
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) PrintError("cannot read " + file);
  return !failed;
}

}  // namespace

int RunScript(const Arguments& args) {
  ScriptOptions options;
  const int usage = ParseScriptOptions(args, &options);
  if (usage != kExitOk) return usage;
  if (options.help) {
    std::printf("Usage: rivoza %s\n\n      %s\n", kScriptSynopsis, kScriptHelp);
    return kExitOk;
  }

  std::string text;
  // The whole script is read first, so input on stdin must reach end of file before any command
  // runs.
  if (!ReadScript(options.file, &text)) return kExitFailure;
  std::vector<ScriptCommand> commands;
  int line = 0;
  std::string error;
  // Every line is checked before the component starts; a syntax error is a usage error, reported
  // with the line it came from.
  if (!ParseScript(text, &commands, &line, &error)) {
    std::fprintf(stderr, "rivoza script: line %d: %s\n", line, error.c_str());
    return kExitUsage;
  }

  JsonLines lines(stdout);
  ScriptRunner runner(lines);
  // The lens override is set before Start, ahead of anything the script runs.
  if (options.lensGiven) runner.Host().OverrideLensData(options.lens);
  if (!runner.Start(&error, options.language)) {
    PrintError(error);
    return kExitFailure;
  }
  // Run sets line to the failing command, and a failure at run time exits with 1 rather than a
  // usage error.
  if (!runner.Run(commands, &line, &error)) {
    std::fprintf(stderr, "rivoza script: line %d: %s\n", line, error.c_str());
    return kExitFailure;
  }
  return kExitOk;
}
