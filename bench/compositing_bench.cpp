// The pair stitch of a 6000 x 4000 pair (about 40 % overlap, a small vertical
// shift, the right image darker), with and without brightness balancing: the
// whole StitchPair (search and compositing), StitchPair with the placement
// given (compositing only), CompositePair alone and its plain reference,
// each beside a memcpy of the output's bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/bench_workers.h"
#include "engine/compositing.h"
#include "engine/compositing_reference.h"
#include "engine/memory.h"
#include "engine/stitch_pair.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Worked: the overlap is 6000 - 3600 = 2400 columns, and RunComposite's band is 30 % of that, 720.
constexpr int kDx = 3600;  // ov 2400, band 720
constexpr int kDy = 40;
// The union of both placements is 9600 x 4040, so kOutBytes is 9600 * 4040 * 3 = 116,352,000.
constexpr int kOutWidth = kDx + kWidth;
constexpr int kOutHeight = kHeight + kDy;
constexpr std::size_t kOutBytes = static_cast<std::size_t>(kOutWidth) * kOutHeight * 3;

struct Pair {
  OwnedImage a;
  OwnedImage b;
};

// Built once, on first use, from one texture the size of the output. a is its top-left 6000 x 4000
// crop and b the crop at (3600, 40), so the two agree exactly where they overlap until b is
// darkened.
const Pair& BigPair() {
  static const std::unique_ptr<Pair> pair = [] {
    OwnedImage picture = MakeTexture(kOutWidth, kOutHeight, 91);
    auto made = std::make_unique<Pair>(Pair{Crop(picture, 0, 0, kWidth, kHeight),
                                            Crop(picture, kDx, kDy, kWidth, kHeight)});
    unsigned char* p = made->b.get()->pixels;
    for (std::uint32_t k = 0; k < made->b->byteSize; ++k) {
      // Scales b to 13/16 and adds 6, so 255 becomes 213 and 0 becomes 6. This is the brightness
      // difference that balancing has to correct.
      p[k] = static_cast<unsigned char>(p[k] * 13 / 16 + 6);
    }
    return made;
  }();
  return *pair;
}

int BalanceMode(const benchmark::State& state) {
  // Argument 0 selects balancing: 0 is off, any other value is per channel.
  return state.range(0) != 0 ? kBalancePerChannel : kBalanceOff;
}

void Check(benchmark::State& state, int code, const RgbImage& out) {
  // Any other code or size marks the case as failed instead of timing a wrong result.
  if (code != kStitchOk || out.width != kOutWidth || out.height != kOutHeight) {
    state.SkipWithError("unexpected result");
  }
}

void BM_StitchPairSearch(benchmark::State& state) {
  // Argument 1 sets the engine's worker count for this case; the count is reset when workers goes
  // out of scope.
  const BenchWorkers workers(state, 1);
  const Pair& pair = BigPair();
  MatchParams params;
  InitMatchParams(&params);
  for (auto _ : state) {
    RgbImage out;
    StitchPlacement placement;
    // The placement is left for StitchPair to search, so this times the search as well as the
    // compositing.
    const int code = StitchPair(&out, pair.a.get(), pair.b.get(), &placement, &params, kPairSearch,
                                kExtentUnion, kAdjustBoth, BalanceMode(state), nullptr, 10);
    Check(state, code, out);
    std::free(out.pixels);
  }
}

void BM_StitchPairPlaced(benchmark::State& state) {
  const BenchWorkers workers(state, 1);
  const Pair& pair = BigPair();
  MatchParams params;
  InitMatchParams(&params);
  for (auto _ : state) {
    RgbImage out;
    StitchPlacement placement;
    // b's known offset is given with kPairPlaced, so only the compositing is timed.
    placement.ax = kDx;
    placement.ay = kDy;
    const int code = StitchPair(&out, pair.a.get(), pair.b.get(), &placement, &params, kPairPlaced,
                                kExtentUnion, kAdjustBoth, BalanceMode(state), nullptr, 10);
    Check(state, code, out);
    std::free(out.pixels);
  }
  // Bytes processed counts the output, so the throughput compares directly with the memcpy
  // baselines.
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * kOutBytes);
}

// Takes either compositor, since both share one signature, so they run on the same arguments.
template <int (*Composite)(RgbImage*, const RgbImage*, const RgbImage*, int, int, int, int, int,
                           int, HWND, int)>
void RunComposite(benchmark::State& state) {
  const Pair& pair = BigPair();
  const int ov = kWidth - kDx;
  for (auto _ : state) {
    RgbImage out;
    // The arguments are b's vertical offset, the 2400-column overlap, and a band of 30 % of it
    // (720).
    const int code = Composite(&out, pair.a.get(), pair.b.get(), kDy, ov, 30 * ov / 100,
                               kExtentUnion, kAdjustBoth, BalanceMode(state), nullptr, 10);
    Check(state, code, out);
    std::free(out.pixels);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * kOutBytes);
}

void BM_CompositePair(benchmark::State& state) {
  const BenchWorkers workers(state, 1);
  RunComposite<CompositePair>(state);
}
void BM_CompositePairReference(benchmark::State& state) {
  RunComposite<CompositePairReference>(state);
}

// The baseline: copying as many bytes as the output holds, between two
// buffers that are already mapped.
void BM_MemcpyOutput(benchmark::State& state) {
  FreePtr<unsigned char> source(static_cast<unsigned char*>(std::malloc(kOutBytes)));
  FreePtr<unsigned char> target(static_cast<unsigned char*>(std::malloc(kOutBytes)));
  // Both buffers are written before the loop, so their pages are mapped and the loop times the
  // copy alone.
  std::memset(source.get(), 7, kOutBytes);
  std::memset(target.get(), 0, kOutBytes);
  for (auto _ : state) {
    std::memcpy(target.get(), source.get(), kOutBytes);
    benchmark::DoNotOptimize(target.get());
    // DoNotOptimize and ClobberMemory keep the compiler from dropping the copy, since the target
    // is never read.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * kOutBytes);
}

// The same copy into a freshly allocated buffer each time, as an output
// buffer is: the page faults of new memory included.
void BM_MemcpyOutputFresh(benchmark::State& state) {
  FreePtr<unsigned char> source(static_cast<unsigned char*>(std::malloc(kOutBytes)));
  std::memset(source.get(), 7, kOutBytes);
  for (auto _ : state) {
    // A new buffer each iteration, so its first-touch page faults fall inside the timed copy.
    FreePtr<unsigned char> target(static_cast<unsigned char*>(std::malloc(kOutBytes)));
    std::memcpy(target.get(), source.get(), kOutBytes);
    benchmark::DoNotOptimize(target.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * kOutBytes);
}

}  // namespace

// Real time is used throughout, because work done on worker threads does not show in the main
// thread's CPU time.
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyOutputFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
// ArgsProduct runs all four combinations of balance {0, 1} and workers {1, 2}.
BENCHMARK(BM_CompositePair)
    ->ArgNames({"balance", "workers"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StitchPairPlaced)
    ->ArgNames({"balance", "workers"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StitchPairSearch)
    ->ArgNames({"balance", "workers"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The reference takes only the balance argument and no BenchWorkers, so it runs with the default
// worker count, for exactly two iterations.
BENCHMARK(BM_CompositePairReference)
    ->ArgName("balance")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
