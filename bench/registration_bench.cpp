// Registration and box reduction on realistic sizes, fast path beside the
// plain reference. Pairs are cut from one textured picture with about 40 %
// overlap and a small vertical shift.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "bench/bench_workers.h"
#include "engine/registration.h"
#include "engine/registration_reference.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

// b was cut from the same picture as a, at offset (dx, dy) from a's origin. A correct registration
// reports exactly this offset.
struct Pair {
  OwnedImage a;
  OwnedImage b;
  int dx;
  int dy;
};

// Pairs are expensive to make, so each size is made once per process.
const Pair& PairOfSize(int width, int height) {
  // Pairs are cached by (width, height). The unique_ptr keeps the returned reference valid.
  static std::map<std::pair<int, int>, std::unique_ptr<Pair>> pairs;
  auto& slot = pairs[{width, height}];
  if (!slot) {
    // Shifting by 60 % of the width leaves a 40 % overlap. At 1600 x 1200, dx is 960, giving 640
    // columns of overlap, and dy is 12.
    const int dx = width * 6 / 10;
    const int dy = height / 100;
    // The picture is exactly large enough for the crop at (dx, dy): 2560 x 1212 for a 1600 x 1200
    // pair.
    OwnedImage picture = MakeTexture(dx + width, height + dy, 77);
    slot = std::make_unique<Pair>(
        Pair{Crop(picture, 0, 0, width, height), Crop(picture, dx, dy, width, height), dx, dy});
  }
  return *slot;
}

template <int (*Find)(const RgbImage*, const RgbImage*, const MatchParams*, int*, int*, int, int, HWND)>
void RunFindOverlap(benchmark::State& state) {
  const Pair& pair = PairOfSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  MatchParams params;
  InitMatchParams(&params);
  for (auto _ : state) {
    int x = 0;
    int y = 0;
    // Registration starts from offset 0, 0 with no window.
    const int code = Find(pair.a.get(), pair.b.get(), &params, &x, &y, 0, 0, nullptr);
    benchmark::DoNotOptimize(code);
    // A found position other than (dx, dy) marks the run as failed. This check stays inside the
    // timed loop.
    if (x != pair.dx || y != pair.dy) state.SkipWithError("wrong position");
  }
}

void BM_FindOverlap(benchmark::State& state) {
  const BenchWorkers workers(state, 2);
  RunFindOverlap<FindOverlap>(state);
}
void BM_FindOverlapReference(benchmark::State& state) { RunFindOverlap<FindOverlapReference>(state); }

// Reduce takes the new width and height, then the source pixels, the source width and height, and
// 3 bytes per pixel. It returns a buffer that is released with std::free.
template <unsigned char* (*Reduce)(int, int, const unsigned char*, int, int, int)>
void RunReduce(benchmark::State& state) {
  const Pair& pair = PairOfSize(6000, 4000);
  const int newWidth = static_cast<int>(state.range(0));
  const int newHeight = static_cast<int>(state.range(1));
  for (auto _ : state) {
    unsigned char* out = Reduce(newWidth, newHeight, pair.a->pixels, 6000, 4000, 3);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  // Each iteration reads the whole source once: 6000 × 4000 × 3 = 72,000,000 bytes.
  state.SetBytesProcessed(state.iterations() * 6000LL * 4000 * 3);
}

void BM_ReduceImage(benchmark::State& state) { RunReduce<ReduceImage>(state); }
void BM_ReduceImageReference(benchmark::State& state) { RunReduce<ReduceImageReference>(state); }

}  // namespace

BENCHMARK(BM_FindOverlap)
    ->Args({1600, 1200, 1})
    ->Args({1600, 1200, 2})
    ->Args({6000, 4000, 1})
    ->Args({6000, 4000, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOverlapReference)
    ->Args({1600, 1200})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond);
// The coarse level of a 6000 x 4000 pair (factor 38) and the finest refinement level.
BENCHMARK(BM_ReduceImage)->Args({157, 105})->Args({3000, 2000})->Unit(benchmark::kMillisecond);
// 157 x 105 is 6000 and 4000 divided by 38, rounded down.
BENCHMARK(BM_ReduceImageReference)->Args({157, 105})->Args({3000, 2000})->Unit(benchmark::kMillisecond);
