// Runs a program with arguments and collects its exit status, stdout and
// stderr, for tests of the command line.
#pragma once

#include <string>
#include <vector>

namespace testing_run {

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadWhole(const std::string& path);

// Runs program with args, stdin from stdinPath, stdout and stderr into files
// of scratchDir, and waits for it. The program gets this process's
// environment with LC_ALL=C instead of any language setting, and without a
// display (DISPLAY, WAYLAND_DISPLAY).
Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const std::string& scratchDir, const std::string& stdinPath = "/dev/null");

}  // namespace testing_run
