// The worker pool, and every kernel that splits its pixel work over it: with
// 1, 2, 3 and 5 workers each kernel gives the bytes, the progress messages
// and the cancellation questions of its plain one-thread form, in the same
// order, whole and when the user cancels in the middle of split work. The
// sizes leave rows over after an even split and include images with fewer
// rows than workers.
#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/compositing.h"
#include "engine/compositing_reference.h"
#include "engine/projection.h"
#include "engine/projection_reference.h"
#include "engine/registration.h"
#include "engine/registration_reference.h"
#include "engine/rotate_reference.h"
#include "engine/stitch_grid.h"
#include "engine/stitch_pair.h"
#include "tests/support/fake_stitch_services.h"
#include "tests/support/sequence_progress.h"
#include "tests/support/progress_recorder.h"
#include "tests/support/stitch_cells.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_progress::ProgressRecorder;

constexpr int kWorkerCounts[] = {1, 2, 3, 5};

// Sets the worker count for one scope and restores the default after it.
class Workers {
 public:
  // Count 0 is the default: the pool test expects it to give the hardware thread count clamped to
  // 1 through 4, so the destructor hands later tests that default.
  explicit Workers(int count) { SetEngineWorkerCount(count); }
  ~Workers() { SetEngineWorkerCount(0); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
};

using Messages = std::vector<std::pair<UINT, long long>>;

// Keeps each received message id with its wParam, in arrival order, so a split run's sequence can
// be compared element by element with the plain run's.
Messages MessagesOf(const ProgressRecorder& recorder) {
  Messages messages;
  for (const testing_progress::Received& r : recorder.received()) {
    messages.emplace_back(r.message, r.wParam);
  }
  return messages;
}

// A run that produced no pixels yields an empty vector, so two failed runs compare equal. The byte
// count is taken in size_t before multiplying, so width times height times 3 cannot overflow int.
std::vector<unsigned char> BytesOf(const RgbImage& image) {
  if (image.pixels == nullptr) return {};
  return std::vector<unsigned char>(
      image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 3);
}

// ---- The pool itself -------------------------------------------------------

TEST(WorkerPoolTest, ChunksCoverTheRangeOnceInContiguousPieces) {
  // Expected counts follow from up to four chunks per worker, limited by whole grains. [0, 1000)
  // on 2 workers gives 8 chunks. [0, 7) on 5 workers gives only 7, one per element. [0, 100) with
  // grain 40 gives 2. [0, 39) with grain 40 is still one chunk. An empty range gives none.
  struct Case {
    int workers;
    long long begin, end, grain;
    int chunks;  // expected number of chunks
  };
  // Up to four chunks per worker.
  const Case cases[] = {
      {1, 0, 1000, 1, 1},  {2, 0, 1000, 1, 8},  {3, 5, 1006, 1, 12}, {5, 0, 7, 1, 7},
      {5, 0, 3, 1, 3},     {4, 0, 100, 40, 2},   {4, 0, 39, 40, 1},   {3, -10, 10, 1, 12},
      {5, 0, 1, 1, 1},     {5, 4, 4, 1, 0},      {2, 0, 1000, 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, [" << c.begin << ", " << c.end
                                    << "), grain " << c.grain);
    const Workers workers(c.workers);
    std::vector<std::atomic<int>> visits(
        static_cast<std::size_t>(std::max<long long>(0, c.end - c.begin)));
    // Each chunk claims its own slot through the atomic post-increment, so concurrent chunks never
    // write the same entry. 32 slots exceed the most any case expects, 20 for five workers.
    std::vector<std::pair<long long, long long>> chunks(32);
    std::atomic<int> count{0};
    ParallelFor(c.begin, c.end, c.grain, [&](long long first, long long last) {
      chunks[static_cast<std::size_t>(count++)] = {first, last};
      for (long long i = first; i < last; ++i) ++visits[static_cast<std::size_t>(i - c.begin)];
    });
    EXPECT_EQ(count.load(), c.chunks);
    // An index visited zero times or twice would show here, as a gap or an overlap between chunks.
    for (const std::atomic<int>& v : visits) ASSERT_EQ(v.load(), 1);
    chunks.resize(static_cast<std::size_t>(count.load()));
    // Chunks finish in any order. Sorted by their first index, each chunk must start where the
    // previous one ended, which proves the pieces are contiguous.
    std::sort(chunks.begin(), chunks.end());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_LT(chunks[i].first, chunks[i].second) << "no empty chunks";
      if (i > 0) {
        EXPECT_EQ(chunks[i - 1].second, chunks[i].first);
      }
    }
  }
}

TEST(WorkerPoolTest, OneWorkerAndNestedSplitsStayOnTheCallingThread) {
  {
    const Workers workers(1);
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    // The flag only turns true if some chunk ran on a thread other than the caller.
    ParallelFor(0, 10000, 1, [&](long long, long long) {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    EXPECT_FALSE(elsewhere);
  }
  const Workers workers(3);
  std::atomic<int> innerChunks{0};
  std::atomic<bool> innerElsewhere{false};
  // Three outer chunks on three workers each start an inner split. The inner split is expected to
  // run as a single chunk on the outer chunk's own thread rather than re-entering the pool.
  ParallelFor(0, 3, 1, [&](long long, long long) {
    const std::thread::id outer = std::this_thread::get_id();
    ParallelFor(0, 1000, 1, [&](long long, long long) {
      ++innerChunks;
      if (std::this_thread::get_id() != outer) innerElsewhere = true;
    });
  });
  EXPECT_EQ(innerChunks.load(), 3) << "each nested split runs as one chunk";
  EXPECT_FALSE(innerElsewhere.load());
}

TEST(WorkerPoolTest, AnExceptionReachesTheCallerAfterEveryChunkHasRun) {
  const Workers workers(3);
  std::atomic<int> finished{0};
  // Only the chunk starting at 1 throws. The other two sleep first, so a count of 2 shows the
  // exception was held until they had finished rather than returned at once.
  EXPECT_THROW(ParallelFor(0, 3, 1,
                           [&](long long first, long long) {
                             if (first == 1) throw std::runtime_error("chunk failed");
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             ++finished;
                           }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 2);
  // And the pool goes on working.
  std::atomic<long long> sum{0};
  // The sum of 0 through 99 is 4950. A correct total shows the pool survived the thrown exception.
  ParallelFor(0, 100, 1, [&](long long first, long long last) {
    for (long long i = first; i < last; ++i) sum += i;
  });
  EXPECT_EQ(sum.load(), 4950);
}

TEST(WorkerPoolTest, ManySmallJobsInARowAllComplete) {
  // Jobs follow each other faster than sleeping workers wake up: a worker
  // must never run a chunk of a job it did not see.
  const Workers workers(4);
  for (int round = 0; round < 2000; ++round) {
    // Sizes cycle from 1 to 9 elements, so many jobs have fewer elements than workers. Writing the
    // round number makes a chunk from a stale job visible as a wrong value.
    std::vector<int> out(static_cast<std::size_t>(1 + round % 9), 0);
    ParallelFor(0, static_cast<long long>(out.size()), 1, [&](long long first, long long last) {
      for (long long i = first; i < last; ++i) out[static_cast<std::size_t>(i)] = round;
    });
    for (int v : out) ASSERT_EQ(v, round);
  }
}

TEST(WorkerPoolTest, DefaultIsTheHardwareThreadsUpToFour) {
  SetEngineWorkerCount(0);
  // hardware_concurrency may return 0, and the clamp then expects 1.
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_EQ(EngineWorkerCount(), std::clamp(hardware, 1, 4));
  SetEngineWorkerCount(3);
  EXPECT_EQ(EngineWorkerCount(), 3);
  SetEngineWorkerCount(0);
}

// ---- Kernels split over the workers ------------------------------------------

struct Outcome {
  // For the registration test, width and height hold the found x and y offsets instead of image
  // sizes.
  int code = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bytes;
  Messages messages;
};

void ExpectSame(const Outcome& split, const Outcome& plain) {
  EXPECT_EQ(split.code, plain.code);
  EXPECT_EQ(split.width, plain.width);
  EXPECT_EQ(split.height, plain.height);
  EXPECT_EQ(split.messages, plain.messages);
  EXPECT_TRUE(split.bytes == plain.bytes) << "the bytes differ";
}

TEST(SplitKernelTest, CompositionMatchesThePlainCompositorForEveryWorkerCount) {
  struct Case {
    // cancelAt is the number of the cancellation question at which the recorder starts answering
    // yes; 0 lets the run finish.
    int wA, hA, wB, hB, dy, ov, band, balanceMode, cancelAt;  // cancelAt: question, 0 never
  };
  const Case cases[] = {
      {240, 130, 240, 140, -7, 90, 27, kBalancePerChannel, 0},
      {240, 130, 250, 121, 12, 100, 30, kBalanceOff, 0},
      {240, 3, 240, 2, 1, 80, 24, kBalancePerChannel, 0},     // fewer rows than workers
      {800, 21, 820, 21, 0, 700, 600, kBalancePerChannel, 0},  // a band of several pieces
      {240, 130, 240, 140, -7, 90, 27, kBalancePerChannel, 70},  // in the second block
      {240, 200, 240, 200, 3, 90, 27, kBalanceOff, 64},          // at a block's last row
      {240, 200, 240, 200, 3, 90, 27, kBalanceOff, 1},
  };
  std::uint32_t seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wA << " x " << c.hA << " with " << c.wB << " x " << c.hB
                                    << ", cancelled at " << c.cancelAt);
    const OwnedImage a = MakeNoise(c.wA, c.hA, ++seed);
    const OwnedImage b = MakeNoise(c.wB, c.hB, ++seed);
    // The same inputs and cancellation point run through either kernel, so every difference comes
    // from the split alone.
    auto run = [&](bool plain) {
      ProgressRecorder recorder(30);
      recorder.CancelAtQuestion(c.cancelAt);
      OwnedImage out;
      Outcome o;
      // Both functions share one signature, so the ternary picks a function pointer and a single
      // call serves both runs.
      o.code = (plain ? CompositePairReference : CompositePair)(
          out.get(), a.get(), b.get(), c.dy, c.ov, c.band, kExtentUnion, kAdjustBoth,
          c.balanceMode, recorder.hwnd(), 10);
      o.width = out->width;
      o.height = out->height;
      o.bytes = BytesOf(*out);
      o.messages = MessagesOf(recorder);
      return o;
    };
    // The plain result is computed once per case and compared against every worker count.
    const Outcome plain = run(true);
    for (int n : kWorkerCounts) {
      SCOPED_TRACE(testing::Message() << n << " workers");
      const Workers workers(n);
      ExpectSame(run(false), plain);
    }
  }
}

TEST(SplitKernelTest, WarpsMatchThePlainWarpsForEveryWorkerCount) {
  struct Case {
    int width, height, cancelAt;
  };
  // Blocks of 256 columns; rows split over the workers.
  const Case cases[] = {{300, 171, 0}, {520, 67, 0}, {40, 3, 0}, {300, 171, 280}, {300, 171, 257}};
  std::uint32_t seed = 70;
  for (const Case& c : cases) {
    const OwnedImage source = MakeNoise(c.width, c.height, ++seed);
    for (const bool toCylinder : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", cancelled at "
                                      << c.cancelAt << (toCylinder ? ", onto" : ", from"));
      auto run = [&](bool plain) {
        ProgressRecorder recorder(20);
        recorder.CancelAtQuestion(c.cancelAt);
        OwnedImage out;
        Outcome o;
        if (toCylinder) {
          o.code = (plain ? WarpToCylinderReference : WarpToCylinder)(out.get(), source.get(), 50.0f,
                                                                       recorder.hwnd(), 10);
        } else {
          o.code = (plain ? WarpFromCylinderReference : WarpFromCylinder)(
              out.get(), source.get(), 50.0f, recorder.hwnd(), 10);
        }
        o.width = out->width;
        o.height = out->height;
        o.messages = MessagesOf(recorder);
        // After a cancellation only the columns whose messages went out are
        // defined.
        int columns = out->width;
        // Only columns before the cancellation are compared. cancelAt 257 keeps 256 columns,
        // exactly the first 256-column block. cancelAt 280 keeps 279, reaching into the second
        // block.
        if (c.cancelAt > 0) columns = std::min(out->width, c.cancelAt - 1);
        for (int y = 0; y < out->height; ++y) {
          const unsigned char* row = out.At(0, y);
          o.bytes.insert(o.bytes.end(), row, row + 3 * columns);
        }
        return o;
      };
      const Outcome plain = run(true);
      for (int n : kWorkerCounts) {
        SCOPED_TRACE(testing::Message() << n << " workers");
        const Workers workers(n);
        ExpectSame(run(false), plain);
      }
    }
  }
}

// Records the quarter turn's calls on the dialog.
class TurnProgress : public StitchProgress {
 public:
  // cancelAt of 0 never cancels. Otherwise the question numbered cancelAt and every later one
  // answer yes.
  explicit TurnProgress(int cancelAt) : m_cancelAt(cancelAt) {}
  HWND GetSafeHwnd() const override { return nullptr; }
  bool IsCancelled() override {
    calls.push_back("cancelled?");
    // The short-circuit leaves m_questions unchanged when cancelAt is 0, so questions are only
    // counted when a cancellation is wanted.
    return m_cancelAt > 0 && ++m_questions >= m_cancelAt;
  }
  int GetPos() override {
    calls.push_back("getpos");
    // A fixed position keeps the recorded SetPos values comparable between runs.
    return 50;
  }
  void SetPos(int position) override { calls.push_back("setpos " + std::to_string(position)); }
  void SetRange(int, int) override {}
  void FillToEnd() override {}
  void Close() override {}
  // Every question and position call is appended in order, and the split turn's list must equal
  // the plain turn's.
  std::vector<std::string> calls;

 private:
  int m_cancelAt;
  int m_questions = 0;
};

TEST(SplitKernelTest, QuarterTurnsMatchThePlainTurnForEveryWorkerCount) {
  struct Case {
    int width, height, cancelAt;
  };
  // Blocks of 128 source rows; a block's columns split over the workers.
  const Case cases[] = {{333, 150, 0}, {641, 129, 0}, {3, 200, 0}, {333, 150, 140}, {333, 150, 129}};
  std::uint32_t seed = 90;
  for (const Case& c : cases) {
    for (const bool counterClockwise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", cancelled at "
                                      << c.cancelAt << (counterClockwise ? ", ccw" : ", cw"));
      auto run = [&](bool plain, std::vector<std::string>* calls) {
        // The turn works in place, so each run rebuilds the image from the same seed. The seed
        // advances per case, not per direction, so both directions turn the same picture.
        OwnedImage image = MakeNoise(c.width, c.height, seed);
        TurnProgress progress(c.cancelAt);
        (plain ? RotateQuarterTurnReference : RotateQuarterTurn)(image.get(), counterClockwise,
                                                                 &progress);
        *calls = progress.calls;
        // Source rows turned before a cancellation: columns of the turned image.
        const int rows = c.cancelAt > 0 ? std::min(c.height, c.cancelAt - 1) : c.height;
        std::vector<unsigned char> bytes;
        for (int y = 0; y < image->height; ++y) {
          // Source row i becomes column i after a counter-clockwise turn and column height-1-i
          // after a clockwise one. With cancelAt 129 the first 128 rows are compared, one whole
          // 128-row block.
          for (int i = 0; i < rows; ++i) {
            const int x = counterClockwise ? i : c.height - 1 - i;
            bytes.insert(bytes.end(), image.At(x, y), image.At(x, y) + 3);
          }
        }
        return bytes;
      };
      std::vector<std::string> plainCalls;
      const std::vector<unsigned char> plain = run(true, &plainCalls);
      for (int n : kWorkerCounts) {
        SCOPED_TRACE(testing::Message() << n << " workers");
        const Workers workers(n);
        std::vector<std::string> calls;
        // Both the turned pixels and the exact sequence of progress calls must match the plain
        // turn.
        EXPECT_TRUE(run(false, &calls) == plain);
        EXPECT_EQ(calls, plainCalls);
      }
    }
    ++seed;
  }
}

TEST(SplitKernelTest, RegistrationMatchesThePlainSearchForEveryWorkerCount) {
  struct Case {
    int width, height, dx, dy, stepX, stepY, cancelAt;
  };
  const Case cases[] = {
      {330, 250, 190, 6, 1, 1, 0},
      {330, 250, 170, -4, 2, 3, 0},
      {330, 250, 190, 6, 1, 1, 2},  // cancelled between pyramid levels
  };
  std::uint32_t seed = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.dx << ", " << c.dy << ", steps " << c.stepX
                                    << ", " << c.stepY << ", cancelled at " << c.cancelAt);
    // The picture is dx columns wider and 20 rows taller than a crop. With a at row 10, b's row
    // 10+dy stays inside for dy from -10 to 10; dy -4 starts b at row 6.
    const OwnedImage picture = MakeTexture(c.width + c.dx, c.height + 20, ++seed);
    const OwnedImage a = Crop(picture, 0, 10, c.width, c.height);
    const OwnedImage b = Crop(picture, c.dx, 10 + c.dy, c.width, c.height);
    MatchParams params;
    InitMatchParams(&params);
    params.stepX = c.stepX;
    params.stepY = c.stepY;
    auto run = [&](bool plain) {
      ProgressRecorder recorder;
      recorder.CancelAtQuestion(c.cancelAt);
      int x = 0;
      int y = 0;
      Outcome o;
      o.code = (plain ? FindOverlapReference : FindOverlap)(a.get(), b.get(), &params, &x, &y, 0, 0,
                                                           recorder.hwnd());
      o.width = x;
      o.height = y;
      o.messages = MessagesOf(recorder);
      return o;
    };
    const Outcome plain = run(true);
    // Only the full-resolution, uncancelled search is expected to recover the exact offset used
    // for the crops. Coarser steps and cancelled runs are only compared with the plain search.
    if (c.cancelAt == 0 && c.stepX == 1 && c.stepY == 1) {
      EXPECT_EQ(plain.width, c.dx);
      EXPECT_EQ(plain.height, c.dy);
    }
    for (int n : kWorkerCounts) {
      SCOPED_TRACE(testing::Message() << n << " workers");
      const Workers workers(n);
      ExpectSame(run(false), plain);
    }
  }
}

TEST(SplitKernelTest, BoxReductionMatchesThePlainAverageForEveryWorkerCount) {
  struct Case {
    int width, height, newWidth, newHeight;
  };
  // Output rows split over the workers; rows of more than 8192 bytes are
  // summed in pieces of whole boxes, and boxes wider than that stay on one
  // thread.
  const Case cases[] = {{3100, 90, 157, 11},  {3100, 90, 1000, 7}, {2900, 40, 3, 5},
                        {3000, 13, 601, 13},  {250, 200, 13, 3},   {50, 40, 70, 50},
                        {3000, 20, 1, 2},    {7, 5, 2, 2}};
  std::uint32_t seed = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " to " << c.newWidth
                                    << " x " << c.newHeight);
    const OwnedImage source = MakeNoise(c.width, c.height, ++seed);
    // The expected byte count bounds the memcmp to the reduced image's pixels.
    const std::size_t bytes = static_cast<std::size_t>(c.newWidth) * c.newHeight * 3;
    // The reduction returns a buffer to release with std::free, which the unique_ptr's deleter
    // does on every exit path, including a failed assertion.
    std::unique_ptr<unsigned char, decltype(&std::free)> plain(
        ReduceImageReference(c.newWidth, c.newHeight, source->pixels, c.width, c.height, 3),
        &std::free);
    // A null result stops the case before memcmp could read through it.
    ASSERT_NE(plain, nullptr);
    for (int n : kWorkerCounts) {
      SCOPED_TRACE(testing::Message() << n << " workers");
      const Workers workers(n);
      std::unique_ptr<unsigned char, decltype(&std::free)> split(
          ReduceImage(c.newWidth, c.newHeight, source->pixels, c.width, c.height, 3), &std::free);
      ASSERT_NE(split, nullptr);
      EXPECT_EQ(0, std::memcmp(split.get(), plain.get(), bytes));
    }
  }
}

// ---- Whole stitches ----------------------------------------------------------

using testing_stitch::SequenceEnvironment;

struct StitchOutcome {
  int code = 0;
  std::vector<unsigned char> panorama;
  int width = 0;
  int height = 0;
  std::vector<std::string> calls;
};

StitchOutcome Stitch(const OwnedImage& picture, bool rowsFirst, float angle, int cancelAt) {
  constexpr int kWidth = 260, kHeight = 190, kStepX = 150, kStepY = 110;
  SequenceEnvironment environment(cancelAt);
  testing_stitch::Cells cells;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      // Steps of 150 by 110 plus small shifts of 3 per row and 2 per column keep every crop inside
      // the 420 by 310 picture. Cell (1, 1) starts at (153, 112) and ends at (413, 302).
      cells.Put(c, r, Crop(picture, c * kStepX + 3 * r, r * kStepY + 2 * c, kWidth, kHeight),
                angle);
    }
  }
  StitchOutcome o;
  // The returned code is compared with kRivozaDone and kRivozaNothingToReport by the tests.
  o.code = cells.Grid()->Rivoza(rowsFirst, true, true);
  o.calls = environment.calls;
  // Sizes and bytes are taken only when the environment received a panorama. Otherwise they stay 0
  // and empty, as the cancellation test expects.
  if (environment.deliveries > 0) {
    o.width = environment.delivered->width;
    o.height = environment.delivered->height;
    o.panorama = BytesOf(*environment.delivered);
  }
  // Whether the stitch finished or was cancelled, no cell may keep a working copy afterwards.
  EXPECT_TRUE(cells.NoWorkingCopies());
  return o;
}

TEST(SplitStitchTest, TwoByTwoStitchesAreTheSameForEveryWorkerCount) {
  const OwnedImage picture = MakeTexture(420, 310, 17);
  for (const bool rowsFirst : {true, false}) {
    for (const float angle : {0.0f, 50.0f}) {
      SCOPED_TRACE(testing::Message() << (rowsFirst ? "rows first" : "columns first") << ", angle "
                                      << angle);
      StitchOutcome one;
      {
        const Workers workers(1);
        // The one-worker stitch is the baseline that split runs are compared against.
        one = Stitch(picture, rowsFirst, angle, 0);
      }
      ASSERT_EQ(one.code, kRivozaDone);
      // A width above a single cell's 260 shows the cells were actually joined.
      ASSERT_GT(one.width, 260);
      for (int n : {2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << n << " workers");
        const Workers workers(n);
        const StitchOutcome several = Stitch(picture, rowsFirst, angle, 0);
        EXPECT_EQ(several.code, one.code);
        EXPECT_EQ(several.width, one.width);
        EXPECT_EQ(several.height, one.height);
        EXPECT_TRUE(several.panorama == one.panorama) << "the panoramas differ";
        EXPECT_EQ(several.calls, one.calls);
      }
    }
  }
}

TEST(SplitStitchTest, CancellingInsideSplitWorkEndsTheStitchAlikeForEveryWorkerCount) {
  const OwnedImage picture = MakeTexture(420, 310, 23);
  // Count the questions of a whole stitch, then cancel at points inside its
  // warps, joins and turns.
  StitchOutcome whole;
  {
    const Workers workers(1);
    whole = Stitch(picture, true, 50.0f, 0);
  }
  // Both question forms count, because the recorded calls use "CHECKCANCEL" in some places and
  // "IsCancelled" in others.
  const int questions = static_cast<int>(
      std::count_if(whole.calls.begin(), whole.calls.end(), [](const std::string& call) {
        return call == "CHECKCANCEL" || call == "IsCancelled";
      }));
  // Over 1000 questions keeps the four cancel points distinct and inside the stitch. With 1200
  // questions they fall at 150, 400, 607 and 900.
  ASSERT_GT(questions, 1000);
  for (const int cancelAt : {150, questions / 3, questions / 2 + 7, questions - 300}) {
    SCOPED_TRACE(testing::Message() << "cancelled at question " << cancelAt << " of " << questions);
    StitchOutcome one;
    {
      const Workers workers(1);
      one = Stitch(picture, true, 50.0f, cancelAt);
    }
    // Cancelling anywhere inside the stitch is expected to end it with kRivozaNothingToReport and
    // deliver nothing.
    EXPECT_EQ(one.code, kRivozaNothingToReport);
    EXPECT_TRUE(one.panorama.empty());
    for (int n : {2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << n << " workers");
      const Workers workers(n);
      const StitchOutcome several = Stitch(picture, true, 50.0f, cancelAt);
      EXPECT_EQ(several.code, one.code);
      EXPECT_TRUE(several.panorama.empty());
      // The sequence of calls up to and after the cancellation must be identical for every worker
      // count.
      EXPECT_EQ(several.calls, one.calls);
    }
  }
}

}  // namespace
