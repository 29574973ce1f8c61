// The engine's worker count for one benchmark, taken from one of its
// arguments, so that each figure with several workers has its one-worker
// twin in the same run. The default count comes back afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include "engine/worker_pool.h"

class BenchWorkers {
 public:
  BenchWorkers(const benchmark::State& state, int argument) {
    SetEngineWorkerCount(static_cast<int>(state.range(argument)));
  }
  ~BenchWorkers() { SetEngineWorkerCount(0); }
  BenchWorkers(const BenchWorkers&) = delete;
  BenchWorkers& operator=(const BenchWorkers&) = delete;
};
