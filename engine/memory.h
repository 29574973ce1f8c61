// Pixel and working memory of the engine.
//
// Every buffer the engine takes goes through EngineMalloc/EngineCalloc, which
// are malloc/calloc (so free() releases the result) with one addition: a
// failure hook through which tests make chosen allocations fail, so that the
// out-of-memory paths can be exercised.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>

enum class EngineBuffer {
  Pixels,         // an image's pixels: outputs, copies, warps, turns
  RowBuffer,      // one row of working pixels
  RowStatistics,  // the registration's per-row sums
  ReducedCopy,    // a pyramid level made by box reduction
  Plane,          // a single-channel working copy of an image
  Table,          // weights and other per-call tables
};

void* EngineMalloc(EngineBuffer kind, std::size_t bytes);
void* EngineCalloc(EngineBuffer kind, std::size_t count, std::size_t size);

// The hook answers true for an allocation that must fail. An empty hook lets
// every allocation through to the C heap.
using AllocationFailureHook = std::function<bool(EngineBuffer kind, std::size_t bytes)>;
void SetAllocationFailureHook(AllocationFailureHook hook);

// A large buffer that is about to be written once from end to end (a new
// image) costs more in 4 KiB page faults than in the writing. This asks for
// transparent huge pages on its whole 2 MiB blocks. Only a hint: the buffer
// stays an ordinary heap buffer, and small buffers are left alone.
void EngineAdviseHugePages(void* buffer, std::size_t bytes);

// width x height x channels in bytes, or false when the product is negative or
// does not fit a size_t.
bool ImageBytes(long long width, long long height, int channels, std::size_t* bytes);

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using FreePtr = std::unique_ptr<T, FreeDeleter>;
