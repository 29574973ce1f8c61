// A small pool of threads for the pixel work of engine kernels.
//
// A stitch runs on the user-interface thread: every progress message, every
// cancellation question and every allocation stays there, in its order. Only
// the pixel work between two messages is split, over contiguous chunks of an
// index range (rows, columns, candidates), and the split is joined before the
// caller goes on. Kernels split this way write disjoint parts of buffers that
// the caller allocated and compute every byte exactly as one thread would, so
// the result does not depend on the number of workers.
//
// The threads are started the first time work is split and live until the
// engine is unloaded or the process ends; they sleep between jobs.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

// Threads that pixel work is split over, the calling thread included.
int EngineWorkerCount();

// Sets that number: 1 keeps everything on the calling thread, 0 or less
// restores the default of min(hardware threads, 4). For tests and
// benchmarks; call it between stitches, not from inside split work.
void SetEngineWorkerCount(int count);

// Maps the pages of a buffer that split work is about to write for the first
// time, on the calling thread: one byte in every 2 MiB is rewritten with its
// own value. The kernel clears a whole huge page for each thread that faults
// on it before it sees that another thread got there first, so workers that
// write neighbouring parts of fresh memory would clear the same huge page
// several times over. Small pages (outside huge-page blocks) are left to the
// workers, which fault them in parallel. Call it only while no other thread
// writes the buffer.
void MapBeforeSplitWrites(void* data, std::size_t bytes);

namespace worker_pool_detail {
using ChunkFunction = void (*)(void* context, long long begin, long long end);
void Split(long long begin, long long end, long long grain, ChunkFunction function, void* context);
}  // namespace worker_pool_detail

// Calls body(chunkBegin, chunkEnd) on contiguous chunks that cover
// [begin, end) and returns once all have run. There are at most four chunks
// per worker (the threads that run take what the others have not started)
// and a chunk holds at least `grain` items unless the range is smaller, so
// small ranges stay on the calling thread. With one worker, from
// inside split work, or while another thread is splitting, the whole range
// runs as one chunk on the calling thread. An exception thrown by the body is
// passed on to the caller after every chunk has finished.
template <class Body>
void ParallelFor(long long begin, long long end, long long grain, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  worker_pool_detail::Split(
      begin, end, grain,
      [](void* context, long long chunkBegin, long long chunkEnd) {
        (*static_cast<Callable*>(context))(chunkBegin, chunkEnd);
      },
      const_cast<void*>(static_cast<const void*>(std::addressof(body))));
}
