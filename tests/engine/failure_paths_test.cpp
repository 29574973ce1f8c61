// Every failure path of a whole stitch, one run per point of failure: a 2 x 2
// stitch with the cylindrical projection is run once to count its engine
// allocations and its cancellation questions, then again with each
// allocation failing in turn, and again with the user cancelling at each
// question in turn. Every run must end in its documented result, report
// what it must, hand over nothing unless it succeeds, close the progress
// dialog and free every working copy; the sanitizer build's leak check
// covers what the runs allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/memory.h"
#include "engine/stitch_grid.h"
#include "tests/support/fake_stitch_services.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_stitch::FakeEnvironment;

constexpr float kAngle = 50.0f;

// Four overlapping crops of one picture in the top-left 2 x 2 cells, with
// one angle of view, so that the stitch projects.
class TwoByTwo {
 public:
  TwoByTwo() {
    const OwnedImage picture = MakeTexture(320, 240, 17);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        const OwnedImage crop = Crop(picture, c * 120, r * 90, 200, 150);
        ImageRecord& record = m_records[r * 4 + c];
        record.image = *crop;
        record.image.pixels = static_cast<unsigned char*>(std::malloc(crop->byteSize));
        std::memcpy(record.image.pixels, crop->pixels, crop->byteSize);
        record.angleOfView = kAngle;
      }
    }
    m_grid = std::make_unique<CStitchGrid>(4, 4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m_grid->SetCell(&m_records[r * 4 + c], c, r);
  }
  ~TwoByTwo() {
    for (ImageRecord& record : m_records) record.Release();
  }
  int Stitch(bool rowsFirst) { return m_grid->Rivoza(rowsFirst, true, true); }
  bool NoWorkingCopies() const {
    for (const ImageRecord& record : m_records) {
      if (record.workImage != nullptr) return false;
    }
    return true;
  }

 private:
  ImageRecord m_records[16];
  std::unique_ptr<CStitchGrid> m_grid;
};

// Fails the allocation numbered failAt (1-based; 0 none) and counts them all.
class FailingAllocations {
 public:
  explicit FailingAllocations(int failAt) {
    SetAllocationFailureHook([this, failAt](EngineBuffer kind, std::size_t) {
      ++count;
      if (count != failAt) return false;
      failedKind = kind;
      failed = true;
      return true;
    });
  }
  ~FailingAllocations() { SetAllocationFailureHook(nullptr); }

  int count = 0;
  bool failed = false;
  EngineBuffer failedKind = EngineBuffer::Pixels;
};

struct StitchRun {
  int result = -1;
  int allocations = 0;
  int questions = 0;
  bool failed = false;
  EngineBuffer failedKind = EngineBuffer::Pixels;
  std::vector<std::string> reports;
  int deliveries = 0;
  int closed = 0;
  bool freed = false;
};

StitchRun StitchOnce(bool rowsFirst, int failAllocation, int cancelAtQuestion) {
  FakeEnvironment environment;
  environment.progress.cancelAtQuestion = cancelAtQuestion;
  TwoByTwo cells;
  StitchRun run;
  {
    FailingAllocations allocations(failAllocation);
    run.result = cells.Stitch(rowsFirst);
    run.allocations = allocations.count;
    run.failed = allocations.failed;
    run.failedKind = allocations.failedKind;
  }
  run.questions = environment.progress.questions;
  run.reports = environment.reports;
  run.deliveries = environment.deliveries;
  run.closed = environment.progress.closed;
  run.freed = cells.NoWorkingCopies();
  return run;
}

const char* OrderName(bool rowsFirst) { return rowsFirst ? "rows first" : "columns first"; }

TEST(FailurePathsTest, EveryAllocationOfATwoByTwoStitchCanFail) {
  for (bool rowsFirst : {false, true}) {
    const StitchRun clean = StitchOnce(rowsFirst, 0, 0);
    ASSERT_EQ(clean.result, kRivozaDone);
    const int n = clean.allocations;
    ASSERT_GT(n, 0);
    std::map<std::string, int> outcomes;
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(std::string(OrderName(rowsFirst)) + ", allocation " + std::to_string(k) +
                   " of " + std::to_string(n));
      const StitchRun run = StitchOnce(rowsFirst, k, 0);
      ASSERT_TRUE(run.failed) << "the stitch must reach every allocation it made before";
      EXPECT_EQ(run.closed, 1);
      EXPECT_TRUE(run.freed);
      std::string outcome;
      if (run.result == kRivozaNothingToReport && run.reports.size() == 1) {
        // A working copy or a quarter turn without memory: the library's
        // memory exception, reported once.
        EXPECT_EQ(run.failedKind, EngineBuffer::Pixels);
        EXPECT_EQ(run.reports[0].rfind("library: ", 0), 0u) << run.reports[0];
        EXPECT_EQ(run.deliveries, 0);
        outcome = "memory exception reported, 6";
      } else if (run.result == kRivozaDone) {
        // Only a warp may fail without failing the stitch: the image stays
        // flat and the stitch goes on.
        EXPECT_EQ(run.failedKind, EngineBuffer::Pixels);
        EXPECT_TRUE(run.reports.empty());
        EXPECT_EQ(run.deliveries, 1);
        outcome = "warp left flat, 0";
      } else {
        // The pair stitch reports -4: the join failed, which is 5, or 6 for
        // a strip join rows first. Nothing is reported by the driver (the
        // dialog shows the result's message).
        const int expected = run.result == kRivozaNothingToReport && rowsFirst
                                 ? kRivozaNothingToReport
                                 : kRivozaJoinFailed;
        EXPECT_EQ(run.result, expected);
        EXPECT_TRUE(run.reports.empty());
        EXPECT_EQ(run.deliveries, 0);
        outcome = "join failed, " + std::to_string(run.result);
      }
      ++outcomes[outcome];
    }
    // The stitch keeps the buffers it discards and hands them out again, so
    // only the images that no kept buffer can hold are new allocations. The
    // memory exception comes from the four working copies and the first
    // quarter turn: every later turn takes the buffer of an image turned or
    // warped away before it. Of the nine warps (4 projections, 2 strips back,
    // 2 strips projected, the last one back) only those that follow a join,
    // whose inputs are too small for them, or the first of a pass allocate.
    EXPECT_EQ(n, rowsFirst ? 80 : 79);
    EXPECT_EQ(outcomes["memory exception reported, 6"], 4 + 1);
    EXPECT_EQ(outcomes["warp left flat, 0"], rowsFirst ? 3 : 2);
    EXPECT_GT(outcomes["join failed, " + std::to_string(kRivozaJoinFailed)] +
                  outcomes["join failed, " + std::to_string(kRivozaNothingToReport)],
              0);
    std::string summary;
    for (const auto& [outcome, count] : outcomes) {
      summary += "  " + outcome + ": " + std::to_string(count) + "\n";
    }
    std::printf("%s: %d allocations, each failed once:\n%s", OrderName(rowsFirst), n,
                summary.c_str());
  }
}

TEST(FailurePathsTest, ACancelAtEveryQuestionOfATwoByTwoStitchHandsNothingOver) {
  for (bool rowsFirst : {false, true}) {
    const StitchRun clean = StitchOnce(rowsFirst, 0, 0);
    ASSERT_EQ(clean.result, kRivozaDone);
    const int k = clean.questions;
    ASSERT_GT(k, 0);
    for (int question = 1; question <= k; ++question) {
      SCOPED_TRACE(std::string(OrderName(rowsFirst)) + ", cancelled at question " +
                   std::to_string(question) + " of " + std::to_string(k));
      const StitchRun run = StitchOnce(rowsFirst, 0, question);
      EXPECT_EQ(run.result, kRivozaNothingToReport);
      EXPECT_EQ(run.deliveries, 0);
      EXPECT_TRUE(run.reports.empty());
      EXPECT_EQ(run.closed, 1);
      EXPECT_TRUE(run.freed);
    }
    std::printf("%s: %d cancellation questions, each answered with a cancel once\n",
                OrderName(rowsFirst), k);
  }
}

}  // namespace
