// The tick count: milliseconds on the user-interface thread's clock.
//
// Headless, the clock stands still until a test or a script advances it, so
// that whatever depends on time (automatic scrolling during a drag) happens
// at the same moments in every run. It starts at kTickCountStart, well above
// 0, since some code takes a tick count of 0 to mean "not set". On the
// desktop the display backend gives it a source, the monotonic clock, and
// tells the observers while a drag waits for the person.
#pragma once

#include <functional>

#include "platform/types.h"

constexpr DWORD kTickCountStart = 100000;
// Advancing the clock goes in steps of this many milliseconds, and after
// each step every observer is told, as a waiting loop that looks at the
// clock now and then would see it.
constexpr DWORD kTickStep = 10;

DWORD GetTickCount();
void AdvanceTickCount(DWORD milliseconds);

// Called after every step of AdvanceTickCount; the returned number takes the
// observer away again.
int AddTickObserver(std::function<void()> observer);
void RemoveTickObserver(int id);

// From now on GetTickCount reads source (an empty one goes back to the
// clock that stands still); AdvanceTickCount then only tells the observers.
void SetTickSource(std::function<DWORD()> source);
// Tells every observer once that time has passed, as each step of
// AdvanceTickCount does.
void NotifyTickObservers();
