// The quarter turn of the grid assembly, fast beside its plain row-by-row
// reference, on an image of the camera's size and on the 2 x 2 strip of
// 6000 x 4000 images that the whole-stitch benchmark turns. One iteration
// turns the image counter-clockwise and back, as a vertical join does. Two
// memcpy of the same bytes are the floor: between buffers that stay, and into
// fresh buffers as the turns have them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "engine/rotate_reference.h"
#include "engine/stitch_grid.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// A progress dialog that is never cancelled and draws nothing.
class SilentProgress : public StitchProgress {
 public:
  HWND GetSafeHwnd() const override { return nullptr; }
  bool IsCancelled() override { return false; }
  int GetPos() override { return m_position; }
  void SetPos(int position) override { m_position = position; }
  void SetRange(int, int) override {}
  void FillToEnd() override {}
  void Close() override {}

 private:
  int m_position = 0;
};

template <bool (*Turn)(RgbImage*, bool, StitchProgress*)>
void RunTurn(benchmark::State& state) {
  OwnedImage image = MakeNoise(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 5);
  SilentProgress progress;
  for (auto _ : state) {
    Turn(image.get(), true, &progress);
    Turn(image.get(), false, &progress);
    benchmark::DoNotOptimize(image->pixels);
  }
  state.SetBytesProcessed(state.iterations() * 2LL * image->byteSize);
}

void BM_RotateQuarterTurn(benchmark::State& state) {
  const BenchWorkers workers(state, 2);
  RunTurn<RotateQuarterTurn>(state);
}
void BM_RotateQuarterTurnReference(benchmark::State& state) {
  RunTurn<RotateQuarterTurnReference>(state);
}

void BM_RotateMemcpyFloor(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 3;
  std::vector<unsigned char> a(bytes, 1);
  std::vector<unsigned char> b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    std::memcpy(a.data(), b.data(), bytes);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(state.iterations() * 2LL * static_cast<long long>(bytes));
}

// The same copies into fresh buffers, as every turn writes one: the kernel
// then clears each page before the first write to it.
void BM_RotateFreshMemcpyFloor(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 3;
  auto* a = static_cast<unsigned char*>(std::malloc(bytes));
  std::memset(a, 1, bytes);
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      auto* b = static_cast<unsigned char*>(std::malloc(bytes));
      std::memcpy(b, a, bytes);
      std::free(a);
      a = b;
    }
    benchmark::DoNotOptimize(a);
  }
  std::free(a);
  state.SetBytesProcessed(state.iterations() * 2LL * static_cast<long long>(bytes));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1600, 1200})->Args({6000, 4000})->Args({9603, 6403})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_RotateQuarterTurn)
    ->ArgNames({"width", "height", "workers"})
    ->ArgsProduct({{1600, 6000}, {1200, 4000}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateQuarterTurnReference)->Apply(Sizes);
BENCHMARK(BM_RotateMemcpyFloor)->Apply(Sizes);
BENCHMARK(BM_RotateFreshMemcpyFloor)->Apply(Sizes);
