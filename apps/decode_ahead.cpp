/*
 * Decodes image files on worker threads ahead of the requests for them. Schedule queues one job
 * per path and starts workers. Each worker takes the first waiting job while fewer than the
 * look-ahead are active, stamps the file, decodes it outside the lock and marks the job done. Take
 * removes the requested job and the jobs before it, then either waits for a started decode or
 * declines. It accepts the result only if the file's stamp still matches. All shared state is
 * guarded by m_mutex: m_workAvailable wakes workers, and m_jobDone wakes a waiting Take.
 */
#include "apps/decode_ahead.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

bool StampFile(const std::string& path, FileStamp* stamp) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  stamp->device = static_cast<std::uint64_t>(info.st_dev);
  stamp->inode = static_cast<std::uint64_t>(info.st_ino);
  stamp->size = static_cast<std::int64_t>(info.st_size);
  // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
  stamp->modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                      info.st_mtim.tv_nsec;
  stamp->changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 +
                     info.st_ctim.tv_nsec;
  return true;
}

DecodedFile::DecodedFile(DecodedFile&& other) noexcept
    : status(other.status),
      image(other.image),
      facts(std::move(other.facts)),
      error(std::move(other.error)) {
  // Emptying the source keeps its destructor's Reset from freeing pixels now owned here.
  other.image = RgbImage{};
}

DecodedFile& DecodedFile::operator=(DecodedFile&& other) noexcept {
  if (this != &other) {
    // The pixels held so far are freed before this object takes the other's.
    Reset();
    status = other.status;
    image = other.image;
    other.image = RgbImage{};
    facts = std::move(other.facts);
    error = std::move(other.error);
  }
  return *this;
}

DecodedFile::~DecodedFile() { Reset(); }

void DecodedFile::Reset() {
  std::free(image.pixels);
  image = RgbImage{};
}

unsigned char* DecodedFile::ReleasePixels() {
  unsigned char* pixels = image.pixels;
  image.pixels = nullptr;
  image.byteSize = 0;
  return pixels;
}

DecodedFile DecodeImageFile(const std::string& path, const LoadOptions& options) {
  DecodedFile decoded;
  RgbImage image;
  decoded.status = ReadImageFile(path, options, &image, &decoded.facts, &decoded.error);
  // The image is copied only on success; after a failure it stays empty and only status, facts and
  // error are filled.
  if (decoded.status == LoadStatus::kOk) decoded.image = image;
  return decoded;
}

int DecodeAhead::DefaultWorkers() {
  const unsigned threads = std::thread::hardware_concurrency();
  // A hardware count of 0 (unknown) gives 1 worker; 16 gives 4.
  return static_cast<int>(std::clamp(threads, 1u, 4u));
}

// For example, (3, 0) gives 3 workers and a look-ahead of 3, and a worker count below 1 becomes 1.
DecodeAhead::DecodeAhead(int workers, int lookAhead)
    : m_workerCount(std::max(workers, 1)),
      m_lookAhead(lookAhead > 0 ? lookAhead : std::max(workers, 1)) {}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stopping is set and the queue dropped under the lock. A worker busy decoding finishes, sees
    // m_stopping at its next wait and returns, so the joins below end.
    m_stopping = true;
    while (!m_queue.empty()) {
      DropLocked(m_queue.front());
      m_queue.pop_front();
    }
  }
  m_workAvailable.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void DecodeAhead::Schedule(const std::vector<std::string>& paths, const LoadOptions& options) {
  if (paths.empty()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& path : paths) {
      auto job = std::make_shared<Job>();
      job->path = path;
      job->options = options;
      m_queue.push_back(std::move(job));
    }
    // Workers start with the first files; no more than there are files to
    // decode at once.
    // They run with every signal blocked: an interrupt or a stop request is
    // the main thread's to take.
    const int wanted = std::min<int>(m_workerCount, m_lookAhead);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // A new thread inherits the creating thread's signal mask, so everything is blocked only while
    // the workers are created. The old mask is restored on every path, a throw from thread
    // creation included.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      // No more threads start than queued jobs: with 4 wanted and 2 paths, 2 start, and a later
      // Schedule can add the rest.
      while (static_cast<int>(m_workers.size()) < wanted &&
             static_cast<int>(m_workers.size()) < static_cast<int>(m_queue.size())) {
        m_workers.emplace_back([this] { Work(); });
      }
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  m_workAvailable.notify_all();
}

void DecodeAhead::DropLocked(const std::shared_ptr<Job>& job) {
  job->dropped = true;
  // A waiting job was never counted. A running one is left for its worker, which sees dropped and
  // releases its count. Only a finished job is freed and uncounted here.
  if (job->state == Job::State::kDone) {
    job->result.Reset();
    --m_active;
  }
}

void DecodeAhead::DropAll() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<Job>& job : m_queue) DropLocked(job);
    m_queue.clear();
  }
  m_workAvailable.notify_all();
}

bool DecodeAhead::Take(const std::string& path, const LoadOptions& options,
                       DecodedFile* decoded) {
  std::shared_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                    [&path](const auto& queued) { return queued->path == path; });
    if (found == m_queue.end()) return false;
    job = *found;
    // Jobs ahead of the requested one are dropped, and the erase removes them together with the
    // requested job.
    for (auto it = m_queue.begin(); it != found; ++it) DropLocked(*it);
    m_queue.erase(m_queue.begin(), std::next(found));
    // Only maxSide and maxPixelBytes are compared; other option fields do not cause a decline.
    const bool sameLimits = job->options.maxSide == options.maxSide &&
                            job->options.maxPixelBytes == options.maxPixelBytes;
    if (!sameLimits || job->state == Job::State::kWaiting) {
      // A file no worker has begun is decoded at once by the caller rather
      // than waited for.
      DropLocked(job);
      lock.unlock();
      m_workAvailable.notify_all();
      return false;
    }
    // The shared_ptr keeps the job alive after its erase while this call waits for its worker.
    m_jobDone.wait(lock, [&job] { return job->state == Job::State::kDone; });
    *decoded = std::move(job->result);
    // The handed-over decode leaves the look-ahead's count here, since the job is no longer in the
    // queue.
    --m_active;
  }
  m_workAvailable.notify_all();
  // The decode stands for the file only if the file is still the one that
  // was read.
  FileStamp now;
  // If stat failed when the decode began, stat fails now, or any stamp field differs, the decode
  // is thrown away and false tells the caller to read the file itself.
  if (!job->stamped || !StampFile(path, &now) || !(now == job->stamp)) {
    decoded->Reset();
    return false;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_handedOver;
  return true;
}

int DecodeAhead::Ready() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count_if(m_queue.begin(), m_queue.end(), [](const auto& job) {
    return job->state == Job::State::kDone;
  }));
}

int DecodeAhead::HandedOver() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_handedOver;
}

int DecodeAhead::Scheduled() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_queue.size());
}

int DecodeAhead::Active() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_active;
}

void DecodeAhead::Work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    std::shared_ptr<Job> job;
    // A worker sleeps while the look-ahead is full: with a look-ahead of 2 and two finished
    // decodes not yet taken, none starts until Take or a drop frees a slot.
    m_workAvailable.wait(lock, [this, &job] {
      if (m_stopping) return true;
      if (m_active >= m_lookAhead) return false;
      const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const auto& queued) {
        return queued->state == Job::State::kWaiting;
      });
      if (waiting == m_queue.end()) return false;
      job = *waiting;
      return true;
    });
    if (m_stopping) return;
    job->state = Job::State::kRunning;
    ++m_active;
    // The lock is released for the slow part, so Take and Schedule can run during the decode.
    lock.unlock();

    // The stamp comes first: a file written while it is decoded no longer
    // matches when the decode is taken.
    FileStamp stamp;
    const bool stamped = StampFile(job->path, &stamp);
    DecodedFile result;
    // Without a stamp the result keeps its default status; Take declines such a job anyway,
    // because stamped is false.
    if (stamped) result = DecodeImageFile(job->path, job->options);

    lock.lock();
    job->stamped = stamped;
    job->stamp = stamp;
    job->state = Job::State::kDone;
    // The local result, unused when the job was dropped, is freed as it goes out of scope; the
    // worker releases the count it took.
    if (job->dropped) {
      --m_active;
    } else {
      job->result = std::move(result);
    }
    m_jobDone.notify_all();
    // A slot of the look-ahead may have come free for another worker.
    m_workAvailable.notify_all();
  }
}
