// Decoding image files ahead of the component's requests.
//
// When the host knows which files the component is about to ask for (the
// file list of `rivoza stitch`, `rivoza open IMAGE...`, a drop of files),
// a few workers decode them in that order while the component is busy with
// the earlier ones. The component still asks for one file at a time; Take
// hands over the decode of that file when it is ready, waits for it while a
// worker is on it, and declines (the caller decodes on its own thread) for a
// file that was not scheduled, was scheduled under other limits, is still
// waiting for a worker, or has changed on disk since its decode began. A
// decode is exactly what ReadImageFile gives on the caller's thread, failure
// and message included, so what a person sees does not depend on whether a
// file was decoded ahead; only the time does.
//
// Memory stays bounded: at most lookAhead files are being decoded or wait
// decoded at any time. Files before the requested one in the schedule are
// dropped (the component skipped them), and DropAll drops the rest when the
// insertion is over. A dropped decode that is running finishes on its
// worker and is freed there; the destructor waits for those, so no worker
// outlives its owner.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/image_io.h"

// Identifies one version of a file: when any of these differ, the file was
// replaced or written since.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// False when the file cannot be looked at.
bool StampFile(const std::string& path, FileStamp* stamp);

// The outcome of ReadImageFile for one file, owning the decoded pixels.
struct DecodedFile {
  DecodedFile() = default;
  DecodedFile(DecodedFile&& other) noexcept;
  DecodedFile& operator=(DecodedFile&& other) noexcept;
  DecodedFile(const DecodedFile&) = delete;
  DecodedFile& operator=(const DecodedFile&) = delete;
  ~DecodedFile();

  // Frees the pixels.
  void Reset();
  // Hands the pixels over: the caller frees them with free().
  unsigned char* ReleasePixels();

  LoadStatus status = LoadStatus::kUnreadable;
  RgbImage image;  // pixels from malloc, owned here until released
  ImageFileFacts facts;
  std::string error;  // why, when status is not kOk
};

// ReadImageFile into a DecodedFile.
DecodedFile DecodeImageFile(const std::string& path, const LoadOptions& options);

class DecodeAhead {
 public:
  // min(hardware threads, 4) workers, each allowed one decode ahead.
  static int DefaultWorkers();

  explicit DecodeAhead(int workers = DefaultWorkers(), int lookAhead = 0);
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Adds paths, in the order they will be asked for, to the schedule, to be
  // decoded with options.
  void Schedule(const std::vector<std::string>& paths, const LoadOptions& options);

  // The decode of path with options: true with *decoded filled when the
  // schedule had it and it was (or now has been) decoded by a worker from
  // the file as it still is. Scheduled files before it are dropped; so is
  // path itself when the answer is false, and the caller decodes it then.
  bool Take(const std::string& path, const LoadOptions& options, DecodedFile* decoded);

  // Drops every scheduled file; returns at once, running decodes are freed
  // by their workers when they end.
  void DropAll();

  // Scheduled files not yet taken or dropped.
  int Scheduled() const;
  // Decodes that run or wait to be taken, dropped ones still running
  // included (never more than the look-ahead).
  int Active() const;
  // Decodes finished and waiting to be taken.
  int Ready() const;
  // How many times Take answered true.
  int HandedOver() const;

 private:
  struct Job {
    std::string path;
    LoadOptions options;
    enum class State { kWaiting, kRunning, kDone } state = State::kWaiting;
    bool dropped = false;
    bool stamped = false;  // the file could be looked at when the decode began
    FileStamp stamp;
    DecodedFile result;
  };

  void Work();
  // With m_mutex held: takes job out of the look-ahead's count when it is
  // decoded, or leaves it to its worker when it runs.
  void DropLocked(const std::shared_ptr<Job>& job);

  const int m_workerCount;
  const int m_lookAhead;
  mutable std::mutex m_mutex;
  std::condition_variable m_workAvailable;
  std::condition_variable m_jobDone;
  std::deque<std::shared_ptr<Job>> m_queue;  // in the order of the requests
  int m_active = 0;
  int m_handedOver = 0;
  bool m_stopping = false;
  std::vector<std::thread> m_workers;  // started with the first schedule
};
