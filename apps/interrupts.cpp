#include "apps/interrupts.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile std::sig_atomic_t g_requested = 0;

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3][4];  // per signal, per nesting level
int g_depth[3] = {};

extern "C" void OnStopSignal(int) { g_requested = 1; }

}  // namespace

InterruptGuard::InterruptGuard(Scope scope) : m_scope(scope) {
  const int count = scope == kAlsoTermination ? 3 : 1;
  for (int k = 0; k < count; ++k) {
    if (g_depth[k] >= 4) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART needed: the handler only raises a flag, and the
    // program's blocking calls are on regular files.
    action.sa_flags = 0;
    if (sigaction(kSignals[k], &action, &g_previous[k][g_depth[k]]) == 0) {
      ++g_depth[k];
      m_installed[k] = true;
    }
  }
}

InterruptGuard::~InterruptGuard() {
  for (int k = 2; k >= 0; --k) {
    if (!m_installed[k]) continue;
    --g_depth[k];
    sigaction(kSignals[k], &g_previous[k][g_depth[k]], nullptr);
  }
}

bool InterruptRequested() { return g_requested != 0; }

void PauseForTestAt(const char* point) {
  const char* chosen = std::getenv("RIVOZA_TEST_PAUSE_AT");
  if (chosen == nullptr || std::strcmp(chosen, point) != 0) return;
  // The signals are blocked between the look at the flag and the wait, so
  // that one arriving in between is not missed.
  sigset_t stops;
  sigset_t previous;
  sigemptyset(&stops);
  for (int signal : kSignals) sigaddset(&stops, signal);
  sigprocmask(SIG_BLOCK, &stops, &previous);
  std::fprintf(stderr, "rivoza: paused at %s until a signal arrives (test hook)\n", point);
  std::fflush(stderr);
  while (g_requested == 0) sigsuspend(&previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

std::function<bool()> WriteCancellation() {
  return [paused = false]() mutable {
    if (!paused) {
      paused = true;
      PauseForTestAt("write");
    }
    return InterruptRequested();
  };
}
