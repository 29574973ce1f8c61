/*
 * Keeps one process-wide clock made of three parts: a counter that AdvanceTickCount moves forward
 * in steps, an optional source that GetTickCount reads instead of the counter, and observers keyed
 * by increasing ids. Because a map keeps the ids sorted, observers are told in the order they were
 * added.
 */
#include "platform/clock.h"

#include <map>
#include <utility>
#include <vector>

namespace {

struct Clock {
  DWORD now = kTickCountStart;
  std::function<DWORD()> source;
  std::map<int, std::function<void()>> observers;
  int nextId = 1;
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

}  // namespace

DWORD GetTickCount() {
  const Clock& clock = TheClock();
  return clock.source ? clock.source() : clock.now;
}

void NotifyTickObservers() {
  Clock& clock = TheClock();
  // An observer may take itself (or another) away while it is told.
  std::vector<int> ids;
  for (const auto& [id, observer] : clock.observers) ids.push_back(id);
  for (int id : ids) {
    auto it = clock.observers.find(id);
    if (it != clock.observers.end()) {
      // The function is copied, so an observer that removes itself is not destroyed while it runs.
      const std::function<void()> observer = it->second;
      observer();
    }
  }
}

void AdvanceTickCount(DWORD milliseconds) {
  Clock& clock = TheClock();
  while (milliseconds > 0) {
    // Advancing by 25 makes steps of 10, 10 and 5, and the observers are told three times.
    const DWORD step = milliseconds < kTickStep ? milliseconds : kTickStep;
    clock.now += step;
    milliseconds -= step;
    NotifyTickObservers();
  }
}

void SetTickSource(std::function<DWORD()> source) { TheClock().source = std::move(source); }

int AddTickObserver(std::function<void()> observer) {
  Clock& clock = TheClock();
  const int id = clock.nextId++;
  clock.observers.emplace(id, std::move(observer));
  return id;
}

void RemoveTickObserver(int id) { TheClock().observers.erase(id); }
