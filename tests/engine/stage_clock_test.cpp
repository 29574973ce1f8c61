// The stage clock of the whole-stitch benchmark: each stage's work adds to
// its own total and to no other, and only while the clock is on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/projection.h"
#include "engine/stage_clock.h"
#include "engine/stitch_grid.h"
#include "engine/stitch_pair.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

// Never cancels and ignores every update, so the quarter turn runs to completion.
class NoProgress : public StitchProgress {
 public:
  HWND GetSafeHwnd() const override { return nullptr; }
  bool IsCancelled() override { return false; }
  int GetPos() override { return 0; }
  void SetPos(int) override {}
  void SetRange(int, int) override {}
  void FillToEnd() override {}
  void Close() override {}
};

class StageClockTest : public ::testing::Test {
 protected:
  // Switches the shared clock off and zeroes it after each test, so a failed expectation cannot
  // leave it running for later tests.
  void TearDown() override {
    EnableStageClock(false);
    ResetStageClock();
  }
};

TEST_F(StageClockTest, EachStageCountsItsOwnWorkOnlyWhileOn) {
  const OwnedImage picture = MakeTexture(260, 120, 4);
  OwnedImage left = Crop(picture, 0, 0, 160, 120);
  OwnedImage right = Crop(picture, 100, 0, 160, 120);
  NoProgress progress;

  struct Case {
    const char* name;
    std::function<void()> work;
    bool registration;
    bool compositing;
    bool projection;
    bool turns;
  };
  const Case cases[] = {
      {"pair stitch",
       [&] {
         RgbImage out;
         // The pair stitch must count both registration and compositing, and must free its
         // output's pixels itself.
         StitchImagePair(&out, left.get(), right.get(), 1, nullptr);
         std::free(out.pixels);
       },
       true, true, false, false},
      {"projection", [&] { ProjectOntoCylinder(left.get(), 50.0f, nullptr); }, false, false, true, false},
      {"turn", [&] { RotateQuarterTurn(left.get(), true, &progress); }, false, false, false, true},
  };
  // Each case runs once with the clock off, where Registration and Turns must stay 0. It then runs
  // once with the clock on, where exactly the stages flagged in its row must gain time.
  for (const Case& c : cases) {
    ResetStageClock();
    c.work();
    EXPECT_EQ(StageSeconds(StitchStage::Registration), 0.0) << c.name << ", clock off";
    EXPECT_EQ(StageSeconds(StitchStage::Turns), 0.0) << c.name << ", clock off";

    EnableStageClock(true);
    c.work();
    EnableStageClock(false);
    EXPECT_EQ(StageSeconds(StitchStage::Registration) > 0, c.registration) << c.name;
    EXPECT_EQ(StageSeconds(StitchStage::Compositing) > 0, c.compositing) << c.name;
    EXPECT_EQ(StageSeconds(StitchStage::Projection) > 0, c.projection) << c.name;
    EXPECT_EQ(StageSeconds(StitchStage::Turns) > 0, c.turns) << c.name;
  }
}

}  // namespace
