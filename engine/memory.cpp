/*
 * Wraps malloc and calloc behind a test hook that can make any chosen allocation fail, computes
 * image byte counts with overflow checks, and advises huge pages for large buffers. The hook lives
 * in a function-local static, created on first use.
 */
#include "engine/memory.h"

#include <sys/mman.h>

#include <cstdint>

#include <limits>
#include <utility>

namespace {

AllocationFailureHook& Hook() {
  static AllocationFailureHook hook;
  return hook;
}

bool MustFail(EngineBuffer kind, std::size_t bytes) {
  const AllocationFailureHook& hook = Hook();
  return hook && hook(kind, bytes);
}

}  // namespace

void* EngineMalloc(EngineBuffer kind, std::size_t bytes) {
  if (MustFail(kind, bytes)) return nullptr;
  // malloc(0) may answer null, which callers would take for exhaustion.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* EngineCalloc(EngineBuffer kind, std::size_t count, std::size_t size) {
  // Rejects a product that would overflow before the hook or calloc sees it.
  if (count != 0 && size > std::numeric_limits<std::size_t>::max() / count) return nullptr;
  if (MustFail(kind, count * size)) return nullptr;
  // A zero-size request gets a one-byte zeroed block, so null means only failure.
  if (count == 0 || size == 0) return std::calloc(1, 1);
  return std::calloc(count, size);
}

void SetAllocationFailureHook(AllocationFailureHook hook) { Hook() = std::move(hook); }

bool ImageBytes(long long width, long long height, int channels, std::size_t* bytes) {
  if (width < 0 || height < 0 || channels < 0) return false;
  const unsigned long long w = static_cast<unsigned long long>(width);
  const unsigned long long h = static_cast<unsigned long long>(height);
  const unsigned long long c = static_cast<unsigned long long>(channels);
  const unsigned long long limit = std::numeric_limits<std::size_t>::max();
  // Checks width x height, then that product times channels: 4000 x 3000 x 3 gives 36,000,000.
  if (w != 0 && h > limit / w) return false;
  if (c != 0 && w * h > limit / c) return false;
  *bytes = static_cast<std::size_t>(w * h * c);
  return true;
}

void EngineAdviseHugePages(void* buffer, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // Buffers under 8 MiB are left alone.
  if (bytes < 4 * kHugePage) return;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(buffer);
  // Rounds the start up and the end down to 2 MiB boundaries: a 10 MiB buffer starting at 1 MiB
  // gives 2 MiB to 10 MiB, so 8 MiB is advised.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
