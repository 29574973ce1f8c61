/*
 * Test helpers that start a program with redirected standard streams and a controlled environment.
 * Run spawns it and blocks until it ends, while Child keeps it running so a test can watch its
 * stderr, send it signals and then collect it. Both go through Spawn, which writes stdout and
 * stderr to files in a scratch folder, and through ReadWhole, which reads those files back. Child
 * records whether its process has been reaped, so the destructor, Signal and Wait never act on a
 * pid that was already waited for.
 */
#include "tests/support/run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace testing_run {

// Reading through rdbuf copies the file byte for byte in binary mode, with no line-ending
// translation.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Spawns program with stdin from stdinPath and stdout and stderr into
// outPath and errPath; the environment is this process's with every
// language setting replaced by LC_ALL=C, and extra added. -1 on failure.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& stdinPath, const std::string& outPath, const std::string& errPath,
            const std::vector<std::string>& extra) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child before the program starts, and O_TRUNC clears output left by
  // an earlier run in the same scratch folder.
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The program's language is the tests' choice, not the machine's: every
  // language setting is dropped and LC_ALL=C put in its place. The display
  // is dropped too: the programs run headless, as on a machine without one.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // The name is the text before the first '='; an entry with no '=' counts as a name in full.
    const std::string name = variable.substr(0, variable.find('='));
    if (name != "LANGUAGE" && name != "LC_ALL" && name != "LC_MESSAGES" && name != "LANG" &&
        name != "DISPLAY" && name != "WAYLAND_DISPLAY") {
      variables.push_back(variable);
    }
  }
  variables.push_back("LC_ALL=C");
  variables.insert(variables.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  // envp points into the strings held by variables, so variables must stay alive until posix_spawn
  // returns.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn reports failure as a nonzero error number rather than -1, so its result is turned
  // into -1 here.
  return spawned == 0 ? pid : -1;
}

// A program killed by a signal, for example SIGKILL, gives -1 rather than an exit code.
int ExitStatus(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1; }

}  // namespace

Outcome Run(const std::string& program, const std::vector<std::string>& args,
            const std::string& scratchDir, const std::string& stdinPath) {
  const std::string outPath = scratchDir + "/stdout.txt";
  const std::string errPath = scratchDir + "/stderr.txt";
  Outcome outcome;
  const pid_t pid = Spawn(program, args, stdinPath, outPath, errPath, {});
  if (pid > 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    outcome.status = ExitStatus(wstatus);
  }
  // The files are read only after the program has ended, so they are complete; if the spawn
  // failed, status stays -1 and missing files read as "".
  outcome.out = ReadWhole(outPath);
  outcome.err = ReadWhole(errPath);
  return outcome;
}

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::string& scratchDir, const std::vector<std::string>& environment)
    : m_outPath(scratchDir + "/stdout.txt"), m_errPath(scratchDir + "/stderr.txt") {
  m_pid = Spawn(program, args, "/dev/null", m_outPath, m_errPath, environment);
}

Child::~Child() {
  // Killing and then reaping leaves no zombie behind when a test ends without calling Wait.
  if (m_pid > 0 && !m_ended) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

bool Child::WaitForStderr(const std::string& text) {
  if (m_pid <= 0) return false;
  // 6000 polls, each followed by a 10 ms sleep, give roughly one minute.
  for (int waited = 0; waited < 6000; ++waited) {
    if (ReadWhole(m_errPath).find(text) != std::string::npos) return true;
    // Once the child is seen to have ended, the next pass reads stderr one more time before
    // returning false, so text written just before exit is still found.
    if (!m_ended) {
      int wstatus = 0;
      if (waitpid(m_pid, &wstatus, WNOHANG) == m_pid) {
        m_ended = true;
        m_status = ExitStatus(wstatus);
      }
    } else {
      return false;
    }
    usleep(10000);
  }
  return false;
}

void Child::Signal(int signal) {
  // No signal is sent after the child has been reaped, because its pid could already belong to
  // another process.
  if (m_pid > 0 && !m_ended) kill(m_pid, signal);
}

Outcome Child::Wait() {
  Outcome outcome;
  // If WaitForStderr already reaped the child, the status it stored is used instead.
  if (m_pid > 0 && !m_ended) {
    int wstatus = 0;
    waitpid(m_pid, &wstatus, 0);
    m_ended = true;
    m_status = ExitStatus(wstatus);
  }
  outcome.status = m_status;
  outcome.out = ReadWhole(m_outPath);
  outcome.err = ReadWhole(m_errPath);
  return outcome;
}

}  // namespace testing_run
