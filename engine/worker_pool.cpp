#include "engine/worker_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxDefaultWorkers = 4;

// Chunks per worker. More chunks than threads lets the threads that are
// running take the chunks of one that the system has not scheduled yet, which
// on a busy machine is the difference between a faster and a slower split.
constexpr int kChunksPerWorker = 4;

// Rounds of polling (some tens of microseconds) before a thread goes to
// sleep: the engine's jobs follow each other closely (one per block of rows),
// and a wake-up from sleep costs more than that. Longer polling takes time
// from the calling thread when the machine is busy.
constexpr int kSpinRounds = 200;

// Set on the pool's own threads, so that split work that splits again runs
// inline instead of waiting for itself.
thread_local bool t_insideSplit = false;

int DefaultWorkerCount() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(hardware), 1, kMaxDefaultWorkers);
}

class WorkerPool {
 public:
  // Joined when the engine's static objects are destroyed: at process exit,
  // or when the component is unloaded, before its code goes away. The threads
  // only ever wait on this pool's own condition, so the join cannot block.
  ~WorkerPool() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }

  int Workers() const { return m_workers.load(std::memory_order_relaxed); }
  void SetWorkers(int count) {
    m_workers.store(count > 0 ? count : DefaultWorkerCount(), std::memory_order_relaxed);
  }

  void Split(long long begin, long long end, long long grain,
             worker_pool_detail::ChunkFunction function, void* context) {
    if (end <= begin) return;
    const long long items = end - begin;
    const long long byGrain = std::max<long long>(1, items / std::max<long long>(1, grain));
    const int workers = Workers();
    const int chunks =
        workers <= 1 ? 1
                     : static_cast<int>(std::min<long long>(
                           static_cast<long long>(workers) * kChunksPerWorker, byGrain));
    std::unique_lock<std::mutex> caller(m_callerMutex, std::defer_lock);
    if (chunks <= 1 || t_insideSplit || !caller.try_lock()) {
      function(context, begin, end);
      return;
    }
    StartThreads(std::min(chunks, workers) - 1);
    Job job;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      const std::uint64_t generation = m_generation.load(std::memory_order_relaxed) + 1;
      job = Job{function, context, begin, items, chunks, static_cast<std::uint32_t>(generation)};
      m_job = job;
      m_done = 0;
      m_doneAtomic.store(0, std::memory_order_relaxed);
      m_error = nullptr;
      m_claim.store(static_cast<std::uint64_t>(job.tag) << 32, std::memory_order_release);
      m_generation.store(generation, std::memory_order_release);
    }
    m_wake.notify_all();
    t_insideSplit = true;
    RunChunks(job);
    t_insideSplit = false;
    std::exception_ptr error;
    {
      // Every chunk has finished: only now may the caller's context (often on
      // its stack) go away. A worker that wakes late finds nothing left to
      // claim under this job's tag and never touches the context.
      for (int round = 0; round < kSpinRounds; ++round) {
        if (m_doneAtomic.load(std::memory_order_acquire) == job.chunks) break;
        Pause();
      }
      std::unique_lock<std::mutex> lock(m_mutex);
      m_finished.wait(lock, [this, &job] { return m_done == job.chunks; });
      error = m_error;
      m_error = nullptr;
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  struct Job {
    worker_pool_detail::ChunkFunction function = nullptr;
    void* context = nullptr;
    long long begin = 0;
    long long items = 0;
    int chunks = 0;
    std::uint32_t tag = 0;  // the generation, as stamped on the claim counter
  };

  // The workers are started with every signal blocked, so that a signal
  // sent to the process (an interrupt, a stop request) always reaches the
  // host's own threads, which wait for it or act on it, and never a worker.
  void StartThreads(int wanted) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      while (static_cast<int>(m_threads.size()) < wanted) {
        m_threads.emplace_back([this] { Loop(); });
      }
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  void Loop() {
    t_insideSplit = true;
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      if (!m_stop && m_generation.load(std::memory_order_relaxed) == seen) {
        lock.unlock();
        for (int round = 0; round < kSpinRounds &&
                            m_generation.load(std::memory_order_acquire) == seen;
             ++round) {
          Pause();
        }
        lock.lock();
      }
      m_wake.wait(lock, [&] {
        return m_stop || m_generation.load(std::memory_order_relaxed) != seen;
      });
      if (m_stop) return;
      seen = m_generation.load(std::memory_order_relaxed);
      const Job job = m_job;
      lock.unlock();
      RunChunks(job);
      lock.lock();
    }
  }

  // Claims chunks of the job until none is left. The claim counter carries
  // the job's tag beside the next chunk index, so a thread holding an older
  // job can never claim a chunk of a newer one. Chunk i is always the same
  // range, whichever thread takes it.
  void RunChunks(const Job& job) {
    const std::uint64_t tag = static_cast<std::uint64_t>(job.tag) << 32;
    std::uint64_t claim = m_claim.load(std::memory_order_acquire);
    for (;;) {
      if ((claim & ~0xFFFFFFFFull) != tag) return;
      const int i = static_cast<int>(claim & 0xFFFFFFFFull);
      if (i >= job.chunks) return;
      if (!m_claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
        continue;
      }
      const long long first = job.begin + job.items * i / job.chunks;
      const long long last = job.begin + job.items * (i + 1) / job.chunks;
      std::exception_ptr error;
      try {
        job.function(job.context, first, last);
      } catch (...) {
        error = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (error && !m_error) m_error = error;
        m_doneAtomic.store(++m_done, std::memory_order_release);
        if (m_done == job.chunks) m_finished.notify_all();
      }
      claim = m_claim.load(std::memory_order_acquire);
    }
  }

  std::atomic<int> m_workers{DefaultWorkerCount()};
  std::mutex m_callerMutex;  // one splitting thread at a time
  std::vector<std::thread> m_threads;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  bool m_stop = false;
  // Moves on with every job; written under m_mutex, polled without it.
  std::atomic<std::uint64_t> m_generation{0};
  Job m_job;  // the current job, read by the threads under m_mutex
  std::atomic<std::uint64_t> m_claim{0};
  int m_done = 0;
  std::atomic<int> m_doneAtomic{0};  // m_done, for polling without the lock
  std::exception_ptr m_error;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

int EngineWorkerCount() { return Pool().Workers(); }

void MapBeforeSplitWrites(void* data, std::size_t bytes) {
  if (data == nullptr || bytes == 0) return;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  volatile unsigned char* const begin = static_cast<volatile unsigned char*>(data);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
  std::size_t offset = 0;
  while (offset < bytes) {
    begin[offset] = begin[offset];
    offset = ((address + offset + kHugePage) & ~(kHugePage - 1)) - address;
  }
}

void SetEngineWorkerCount(int count) { Pool().SetWorkers(count); }

namespace worker_pool_detail {

void Split(long long begin, long long end, long long grain, ChunkFunction function,
           void* context) {
  Pool().Split(begin, end, grain, function, context);
}

}  // namespace worker_pool_detail
