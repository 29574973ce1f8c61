#include "platform/clock.h"

#include <map>
#include <utility>
#include <vector>

namespace {

struct Clock {
  DWORD now = kTickCountStart;
  std::map<int, std::function<void()>> observers;
  int nextId = 1;
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

}  // namespace

DWORD GetTickCount() { return TheClock().now; }

void AdvanceTickCount(DWORD milliseconds) {
  Clock& clock = TheClock();
  while (milliseconds > 0) {
    const DWORD step = milliseconds < kTickStep ? milliseconds : kTickStep;
    clock.now += step;
    milliseconds -= step;
    // An observer may take itself (or another) away while it is told.
    std::vector<int> ids;
    for (const auto& [id, observer] : clock.observers) ids.push_back(id);
    for (int id : ids) {
      auto it = clock.observers.find(id);
      if (it != clock.observers.end()) {
        const std::function<void()> observer = it->second;
        observer();
      }
    }
  }
}

int AddTickObserver(std::function<void()> observer) {
  Clock& clock = TheClock();
  const int id = clock.nextId++;
  clock.observers.emplace(id, std::move(observer));
  return id;
}

void RemoveTickObserver(int id) { TheClock().observers.erase(id); }
