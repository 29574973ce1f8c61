// The cylindrical warps on 1600 x 1200 and 6000 x 4000 pictures, the block-wise warps beside
// the plain column-order ones. Each iteration checks its output against the
// plain warp's, made once, so a fast figure never stands for wrong pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "bench/bench_workers.h"
#include "engine/projection.h"
#include "engine/projection_kernels.h"
#include "engine/projection_reference.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeTexture;
using testing_images::OwnedImage;

using Warp = int (*)(RgbImage*, const RgbImage*, float, HWND, int);

// Every warp and every reference gets this same angle, so each fast output can be compared byte
// for byte with the reference output made from the same input.
constexpr float kAngle = 50.0f;

// Size is a key in both caches below; operator< orders by width, then by height, so 1600 x 1200
// and 6000 x 4000 get separate slots.
struct Size {
  int width;
  int height;
  bool operator<(const Size& other) const {
    return width != other.width ? width < other.width : height < other.height;
  }
};

// Pictures and the plain warps' outputs are made once per process.
const OwnedImage& Picture(Size size) {
  // Each picture is a texture with seed 5, made the first time its size is asked for. The
  // unique_ptr in the map keeps the returned reference valid for the rest of the process.
  static std::map<Size, std::unique_ptr<OwnedImage>> pictures;
  auto& slot = pictures[size];
  if (!slot) slot = std::make_unique<OwnedImage>(MakeTexture(size.width, size.height, 5));
  return *slot;
}

const OwnedImage& Expected(Warp reference, Size size) {
  // The key pairs the reference function with the size, so the to-cylinder and from-cylinder warps
  // each keep their own expected output for each size.
  static std::map<std::pair<Warp, Size>, std::unique_ptr<OwnedImage>> expected;
  auto& slot = expected[{reference, size}];
  if (!slot) {
    slot = std::make_unique<OwnedImage>();
    // The span of 10 and the null window match what RunWarp passes to the warp being timed, so the
    // two outputs are comparable.
    reference(slot->get(), Picture(size).get(), kAngle, nullptr, 10);
  }
  return *slot;
}

void RunWarp(benchmark::State& state, Warp warp, Warp reference) {
  // range(0) and range(1) are the width and height. The optional third value is read only by the
  // benchmarks that create a BenchWorkers.
  const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const OwnedImage& source = Picture(size);
  const OwnedImage& expected = Expected(reference, size);
  for (auto _ : state) {
    RgbImage out;
    // The warp fills a fresh RgbImage on every iteration, and its pixels are freed further down in
    // the same iteration.
    const int code = warp(&out, source.get(), kAngle, nullptr, 10);
    benchmark::DoNotOptimize(out.pixels);
    // The check and the free run with the clock paused, so only the warp itself is timed.
    state.PauseTiming();
    // The warp passes only if its return code equals the picture's height, its width matches, and
    // its bytes equal the reference output's bytes.
    if (code != size.height || out.width != expected->width ||
        std::memcmp(out.pixels, expected->pixels, expected->byteSize) != 0) {
      state.SkipWithError("output differs from the column-order warp");
    }
    std::free(out.pixels);
    state.ResumeTiming();
  }
  // Items are output pixels, so the rate is comparable across warps and sizes.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(expected->width) *
                          expected->height);
}

void BM_WarpToCylinder(benchmark::State& state) {
  // The BenchWorkers object lives for the whole run. Only the benchmarks that hold one register a
  // third argument.
  const BenchWorkers workers(state, 2);
  RunWarp(state, WarpToCylinder, WarpToCylinderReference);
}
// The reference is checked against its own first output, which gives the baseline time next to the
// fast warps.
void BM_WarpToCylinderReference(benchmark::State& state) {
  RunWarp(state, WarpToCylinderReference, WarpToCylinderReference);
}
void BM_WarpFromCylinder(benchmark::State& state) {
  const BenchWorkers workers(state, 2);
  RunWarp(state, WarpFromCylinder, WarpFromCylinderReference);
}
void BM_WarpFromCylinderReference(benchmark::State& state) {
  RunWarp(state, WarpFromCylinderReference, WarpFromCylinderReference);
}

// The scalar kernel, for machines without AVX2.
void BM_WarpToCylinderPortable(benchmark::State& state) {
  // The lambda captures nothing, so it converts to a Warp pointer. It pins the kernel to
  // KernelVariant::kPortable.
  RunWarp(
      state,
      [](RgbImage* out, const RgbImage* source, float angle, HWND wnd, int span) {
        return WarpToCylinderWith(KernelVariant::kPortable, out, source, angle, wnd, span);
      },
      WarpToCylinderReference);
}
void BM_WarpFromCylinderPortable(benchmark::State& state) {
  RunWarp(
      state,
      [](RgbImage* out, const RgbImage* source, float angle, HWND wnd, int span) {
        return WarpFromCylinderWith(KernelVariant::kPortable, out, source, angle, wnd, span);
      },
      WarpFromCylinderReference);
}

}  // namespace

// The third Args value is 1 or 2 and is read by BenchWorkers.
BENCHMARK(BM_WarpToCylinder)
    ->Args({1600, 1200, 1})
    ->Args({1600, 1200, 2})
    ->Args({6000, 4000, 1})
    ->Args({6000, 4000, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpToCylinderReference)
    ->Args({1600, 1200})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpFromCylinder)
    ->Args({1600, 1200, 1})
    ->Args({1600, 1200, 2})
    ->Args({6000, 4000, 1})
    ->Args({6000, 4000, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpFromCylinderReference)
    ->Args({1600, 1200})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond);
// The portable kernels are timed only on the large picture.
BENCHMARK(BM_WarpToCylinderPortable)->Args({6000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpFromCylinderPortable)->Args({6000, 4000})->Unit(benchmark::kMillisecond);
