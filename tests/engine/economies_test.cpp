// The assembly's savings against the stitch without them: reusing discarded
// pixel buffers and leaving out the pixel work of turns that are turned
// straight back must change nothing that anyone can see. Whole stitches run
// twice, with and without the savings, and must deliver the same bytes
// through the same sequence of progress messages and cancellation
// questions, and end the same way when cancelled at any question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/progress.h"
#include "engine/stitch_grid.h"
#include "platform/window.h"
#include "tests/support/fake_stitch_services.h"
#include "tests/support/sequence_progress.h"
#include "tests/support/stitch_cells.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_stitch::Cells;
using testing_stitch::CountQuestions;
using testing_stitch::SequenceEnvironment;

struct Grid {
  int columns;
  int rows;
  bool rowsFirst;
  float angle;  // 0: no projection
  CylinderMode mode;
  const char* name;
};

struct Outcome {
  int result = -1;
  std::vector<std::string> log;
  int deliveries = 0;
  std::vector<unsigned char> pixels;
  int width = 0;
  int height = 0;
  bool freed = false;
  int questions = 0;
};

Outcome StitchOnce(const Grid& g, bool economies, int cancelAt = 0, int side = 0) {
  StitchEconomies setting;
  setting.recycleBuffers = economies;
  setting.skipUndoneTurns = economies;
  SetStitchEconomies(setting);
  const int width = side > 0 ? side : 160;
  const int height = side > 0 ? side * 3 / 4 : 120;
  const int stepX = width * 6 / 10;
  const int stepY = height * 6 / 10;
  const OwnedImage picture =
      MakeTexture(width + stepX * (g.columns - 1) + 5, height + stepY * (g.rows - 1) + 5, 11);
  Cells cells;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      cells.Put(c, r, Crop(picture, c * stepX + (c + r) % 3, r * stepY + (2 * c + r) % 3, width, height),
                g.angle);
    }
  }
  Outcome outcome;
  {
    SequenceEnvironment environment(cancelAt);
    outcome.result = cells.Grid()->Rivoza(g.rowsFirst, true, true, g.mode);
    outcome.log = environment.calls;
    outcome.deliveries = environment.deliveries;
    outcome.questions = CountQuestions(outcome.log);
    if (environment.deliveries > 0) {
      const RgbImage& image = *environment.delivered;
      outcome.width = image.width;
      outcome.height = image.height;
      outcome.pixels.assign(image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 3);
    }
  }
  outcome.freed = cells.NoWorkingCopies();
  SetStitchEconomies(StitchEconomies{});
  return outcome;
}

void ExpectSame(const Outcome& saved, const Outcome& plain) {
  EXPECT_EQ(saved.result, plain.result);
  EXPECT_EQ(saved.deliveries, plain.deliveries);
  EXPECT_EQ(saved.width, plain.width);
  EXPECT_EQ(saved.height, plain.height);
  EXPECT_TRUE(saved.pixels == plain.pixels) << "the panoramas differ";
  ASSERT_EQ(saved.log.size(), plain.log.size());
  for (std::size_t k = 0; k < saved.log.size(); ++k) {
    ASSERT_EQ(saved.log[k], plain.log[k]) << "at call " << k;
  }
  EXPECT_TRUE(saved.freed);
}

const Grid kGrids[] = {
    {2, 2, false, 0.0f, CylinderMode::kEachPhase, "2x2 columns first"},
    {2, 2, true, 0.0f, CylinderMode::kEachPhase, "2x2 rows first"},
    {2, 2, false, 50.0f, CylinderMode::kEachPhase, "2x2 columns first projected"},
    {2, 2, true, 50.0f, CylinderMode::kEachPhase, "2x2 rows first projected"},
    {3, 2, true, 50.0f, CylinderMode::kKeep, "3x2 rows first on the cylinder"},
    // One row: columns first turns every image and straight back, rows first
    // turns the strip and straight back; with the projection in between the
    // turns are not undone.
    {3, 1, false, 0.0f, CylinderMode::kEachPhase, "3x1 columns first"},
    {3, 1, true, 0.0f, CylinderMode::kEachPhase, "3x1 rows first"},
    {3, 1, false, 50.0f, CylinderMode::kEachPhase, "3x1 columns first projected"},
    {3, 1, false, 50.0f, CylinderMode::kKeep, "3x1 columns first on the cylinder"},
    {3, 1, true, 50.0f, CylinderMode::kKeep, "3x1 rows first on the cylinder"},
    {1, 3, true, 0.0f, CylinderMode::kEachPhase, "1x3 rows first"},
    {1, 3, false, 0.0f, CylinderMode::kEachPhase, "1x3 columns first"},
};

TEST(EconomiesTest, WholeStitchesGiveTheBytesAndMessagesOfTheStitchWithout) {
  for (const Grid& g : kGrids) {
    SCOPED_TRACE(g.name);
    const Outcome plain = StitchOnce(g, false);
    ASSERT_EQ(plain.result, kRivozaDone);
    ASSERT_EQ(plain.deliveries, 1);
    ExpectSame(StitchOnce(g, true), plain);
  }
}

TEST(EconomiesTest, ACancelAtAnyQuestionEndsAsWithout) {
  // Small images keep the number of questions down; every one of them is
  // answered with a cancel once, inside the skipped turns included.
  const Grid cases[] = {
      {2, 1, false, 0.0f, CylinderMode::kEachPhase, "2x1 columns first"},
      {2, 1, true, 0.0f, CylinderMode::kEachPhase, "2x1 rows first"},
      {2, 1, false, 40.0f, CylinderMode::kEachPhase, "2x1 columns first projected"},
  };
  for (const Grid& g : cases) {
    const int questions = StitchOnce(g, false, 0, 64).questions;
    ASSERT_GT(questions, 100) << g.name;
    for (int k = 1; k <= questions; ++k) {
      SCOPED_TRACE(std::string(g.name) + ", cancel at question " + std::to_string(k));
      const Outcome plain = StitchOnce(g, false, k, 64);
      EXPECT_EQ(plain.result, kRivozaNothingToReport);
      ExpectSame(StitchOnce(g, true, k, 64), plain);
      if (HasFailure()) return;
    }
  }
}

TEST(PixelRecyclerTest, HandsOutTheSmallestKeptBufferThatHoldsTheImageAndFreesTheRest) {
  PixelRecycler recycler;
  ASSERT_EQ(PixelRecycler::Active(), &recycler);
  RgbImage big;
  RgbImage small;
  ASSERT_TRUE(AllocateImage(&big, 100, 100));
  ASSERT_TRUE(AllocateImage(&small, 50, 50));
  unsigned char* const smallBuffer = small.pixels;
  DiscardPixels(&big);
  DiscardPixels(&small);
  EXPECT_EQ(big.pixels, nullptr);
  EXPECT_GE(recycler.keptBytes(), 100u * 100 * 3 + 50 * 50 * 3);

  // 40 x 40 fits both: the smaller is taken, with the image's own byte size.
  RgbImage image;
  ASSERT_TRUE(AllocateImage(&image, 40, 40));
  EXPECT_EQ(image.pixels, smallBuffer);
  EXPECT_EQ(image.byteSize, 40u * 40 * 3);
  EXPECT_EQ(recycler.reused(), 1);
  DiscardPixels(&image);

  // Larger than anything kept: every kept buffer goes before a new one is
  // taken, so keeping them never adds to the peak.
  RgbImage large;
  ASSERT_TRUE(AllocateImage(&large, 200, 200));
  EXPECT_EQ(recycler.keptBytes(), 0u);
  DiscardPixels(&large);
  EXPECT_GE(recycler.keptBytes(), 200u * 200 * 3);
}  // the recycler frees what it keeps; the sanitizer build checks it

TEST(PixelRecyclerTest, WithoutARecyclerDiscardingFreesAndRecyclersNest) {
  EXPECT_EQ(PixelRecycler::Active(), nullptr);
  RgbImage image;
  ASSERT_TRUE(AllocateImage(&image, 10, 10));
  DiscardPixels(&image);
  EXPECT_EQ(image.pixels, nullptr);
  {
    PixelRecycler outer;
    {
      PixelRecycler inner;
      EXPECT_EQ(PixelRecycler::Active(), &inner);
    }
    EXPECT_EQ(PixelRecycler::Active(), &outer);
  }
  EXPECT_EQ(PixelRecycler::Active(), nullptr);
}

TEST(UniqueImageTest, OwnsMovesAndReleasesWithATrueByteSize) {
  UniqueImage a;
  EXPECT_FALSE(a);
  ASSERT_TRUE(a.Allocate(7, 5));
  EXPECT_EQ(a->byteSize, 7u * 5 * 3);
  unsigned char* const pixels = a->pixels;
  UniqueImage b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b->pixels, pixels);
  UniqueImage c;
  c = std::move(b);
  EXPECT_EQ(c->pixels, pixels);
  RgbImage released = c.Release();
  EXPECT_FALSE(c);
  EXPECT_EQ(released.pixels, pixels);
  EXPECT_EQ(released.width, 7);
  c.Reset(released);  // owned again, freed with c
  EXPECT_EQ(c.ReleasePixels(), pixels);
  std::free(pixels);
  // A size whose byte count does not fit 32 bits is refused, nothing taken.
  UniqueImage huge;
  EXPECT_FALSE(huge.Allocate(70000, 70000));
  EXPECT_EQ(huge->pixels, nullptr);
}

}  // namespace
