// Time spent in the stages of a stitch, for the whole-stitch benchmark.
//
// The engine marks each stage with a StageTimer at the top of the code that
// does it. The clock is off unless a program switches it on; then a timer
// only tests one flag when it starts and when it ends. The stages do not nest
// inside each other, so their totals add up to the time spent in all of them.
// Like the stitch itself, the clock belongs to one thread.
#pragma once

#include <chrono>

enum class StitchStage {
  Registration,  // finding the overlap of a pair
  Compositing,   // blending a pair into one image, brightness balance included
  Projection,    // warping an image onto the cylinder or back
  Turns,         // quarter turns of images and strips
};
constexpr int kStitchStageCount = 4;

// Switches the clock on or off; totals are kept either way.
void EnableStageClock(bool enabled);
// Sets every total to zero.
void ResetStageClock();
// Seconds spent in the stage since the last reset while the clock was on.
double StageSeconds(StitchStage stage);

namespace stage_clock_detail {
extern bool g_enabled;
void Add(StitchStage stage, std::chrono::steady_clock::duration elapsed);
}  // namespace stage_clock_detail

// Adds the time from its construction to its destruction to its stage when
// the clock was on at its construction.
class StageTimer {
 public:
  explicit StageTimer(StitchStage stage) : m_stage(stage), m_running(stage_clock_detail::g_enabled) {
    if (m_running) m_start = std::chrono::steady_clock::now();
  }
  ~StageTimer() {
    if (m_running) stage_clock_detail::Add(m_stage, std::chrono::steady_clock::now() - m_start);
  }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  StitchStage m_stage;
  bool m_running;
  std::chrono::steady_clock::time_point m_start;
};
