// Signals that ask the command line to stop: Ctrl-C (SIGINT) and, while an
// output file is being written, SIGTERM and SIGHUP.
//
// The handlers only raise a flag; the work that is under way looks at it at
// its next step and winds down through its ordinary cancellation, so that
// whatever it made is freed and nothing half-written is left behind. While
// a progress dialog is shown, the terminal progress presenter takes Ctrl-C
// over and turns it into a click on Cancel (terminal_progress.h); the
// handlers here serve the steps around it: loading the images and writing
// the panorama.
//
// Test hook: the environment variable RIVOZA_TEST_PAUSE_AT set to "load" or
// "write" makes the program stop at that point (before it loads the first
// image; once the encoder has produced the first part of the output file,
// which then exists under its temporary name) until one of these signals
// arrives, after telling so on stderr with a line that starts with
// "rivoza: paused". Tests use it to send a real signal at a known point.
#pragma once

#include <functional>

// Catches Ctrl-C for its lifetime (and SIGTERM and SIGHUP as well with
// kAlsoTermination); the previous handlers come back when it ends. Guards
// nest.
class InterruptGuard {
 public:
  enum Scope { kCtrlC, kAlsoTermination };
  explicit InterruptGuard(Scope scope = kCtrlC);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  Scope m_scope;
  bool m_installed[3] = {};
};

// True once one of the caught signals has arrived.
bool InterruptRequested();

// The test hook: when RIVOZA_TEST_PAUSE_AT names point, says so on stderr
// and waits until a caught signal arrives (at once when one has already).
void PauseForTestAt(const char* point);

// The cancellation question of a write: the test hook's pause at "write" on
// its first call, then InterruptRequested.
std::function<bool()> WriteCancellation();
