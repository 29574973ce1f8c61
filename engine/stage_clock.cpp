/*
 * Keeps one duration total per stage in a file-local array indexed by the stage's value.
 * StageTimer adds to it through Add only when g_enabled was set at its start. The totals stay
 * until ResetStageClock.
 */
#include "engine/stage_clock.h"

namespace {

std::chrono::steady_clock::duration g_totals[kStitchStageCount] = {};

}  // namespace

namespace stage_clock_detail {

bool g_enabled = false;

void Add(StitchStage stage, std::chrono::steady_clock::duration elapsed) {
  g_totals[static_cast<int>(stage)] += elapsed;
}

}  // namespace stage_clock_detail

void EnableStageClock(bool enabled) { stage_clock_detail::g_enabled = enabled; }

void ResetStageClock() {
  for (auto& total : g_totals) total = std::chrono::steady_clock::duration::zero();
}

double StageSeconds(StitchStage stage) {
  return std::chrono::duration<double>(g_totals[static_cast<int>(stage)]).count();
}
