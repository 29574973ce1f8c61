// Runs a program with arguments and collects its exit status, stdout and
// stderr, for tests of the command line.
#pragma once

#include <sys/types.h>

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

// A program that runs while the test acts on it, started like Run with
// "NAME=value" entries added to its environment. Ending the object ends a
// child that is still running.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::string& scratchDir, const std::vector<std::string>& environment = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return m_pid > 0; }
  // Waits until the child's stderr holds text; false when the child ended
  // first, or after a minute without it (a safety net, not a measure).
  bool WaitForStderr(const std::string& text);
  void Signal(int signal);
  // Waits for the child to end and collects what it wrote.
  Outcome Wait();

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = -1;
  std::string m_outPath;
  std::string m_errPath;
};

}  // namespace testing_run
