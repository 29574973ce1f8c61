/*
 * Checks the image records, the grid's arrangement and size checks, and the Rivoza whole-grid
 * stitch. Cells fills the grid, and FakeEnvironment records size questions, progress calls,
 * reports and the delivered panorama. CropGrid cuts overlapping crops from one texture, so a
 * panorama can be compared byte for byte with the source picture or with the pair stitch. Progress
 * ranges are checked against the number of projection, join and turn steps, ten units each.
 * Cancellation, refused delivery and exceptions are checked to deliver nothing, close the dialog
 * and free the working copies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/stitch_grid.h"
#include "engine/stitch_pair.h"
#include "platform/gdi_object.h"
#include "tests/support/fake_stitch_services.h"
#include "tests/support/stitch_cells.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_stitch::Cells;
using testing_stitch::FakeEnvironment;
using testing_stitch::FakeProgress;
using testing_stitch::ProgressLog;

// Overlapping crops of one picture laid out as a grid: cell (c, r) is the
// crop at (c x stepX, r x stepY).
struct CropGrid {
  OwnedImage picture;
  int width, height, stepX, stepY;
  // Cell (c, r) starts at (c × stepX, r × stepY), so neighbouring cells share width - stepX
  // columns or height - stepY rows.
  OwnedImage CropAt(int c, int r) const { return Crop(picture, c * stepX, r * stepY, width, height); }
};

// Cells are 200 x 150, stepped 120 across and 90 down, so neighbours overlap by 80 columns or 60
// rows. The picture is exactly covered: for 3 x 1 it is 200 + 2 × 120 = 440 wide and 150 high.
CropGrid MakeCropGrid(int columns, int rows, std::uint32_t seed = 5) {
  const int width = 200, height = 150, stepX = 120, stepY = 90;
  return CropGrid{MakeTexture(width + stepX * (columns - 1), height + stepY * (rows - 1), seed),
                  width, height, stepX, stepY};
}

// Gives every cell the same angle of view, 0 by default. Cases that need projection pass 50.
void Fill(Cells& cells, const CropGrid& crops, int columns, int rows, float angle = 0.0f) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) cells.Put(c, r, crops.CropAt(c, r), angle);
}

TEST(ImageRecordTest, ContentMovesByAssignAndClearAndReleaseFreesEverything) {
  ImageRecord source;
  OwnedImage image = MakeNoise(8, 6, 1);
  source.image = *image;
  source.image.pixels = static_cast<unsigned char*>(std::malloc(image->byteSize));
  source.path = static_cast<char*>(std::malloc(6));
  std::memcpy(source.path, "a.jpg", 6);
  source.angleOfView = 40.0f;
  source.thumbnail = static_cast<HBITMAP>(RegisterGdiObject(new BitmapObject(32, 24)));
  source.thumbnailWidth = 40;
  source.thumbnailHeight = 30;
  const int liveBefore = LiveGdiObjectCount();

  ImageRecord destination;
  // Assign takes over the pixels, path and thumbnail. Clear then empties the source without
  // freeing them, because the destination still owns them.
  destination.Assign(source);
  source.Clear();
  EXPECT_FALSE(source.HasImage());
  EXPECT_TRUE(destination.HasImage());
  EXPECT_STREQ(destination.path, "a.jpg");
  EXPECT_EQ(destination.angleOfView, 40.0f);
  int w = -1, h = -1;
  // The size comes from the bitmap itself, 32 x 24, not from the stored 40 x 30 fields.
  destination.GetThumbnailSize(&w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 24);
  source.GetThumbnailSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  source.Release();  // empty: nothing to free
  destination.Release();
  // Releasing the destination frees its one registered bitmap. Releasing the cleared source frees
  // nothing.
  EXPECT_EQ(LiveGdiObjectCount(), liveBefore - 1);
  EXPECT_FALSE(destination.HasImage());
  EXPECT_EQ(destination.path, nullptr);
  EXPECT_EQ(destination.thumbnail, nullptr);
  EXPECT_EQ(destination.thumbnailWidth, 0);
}

TEST(StitchGridTest, ArrangementMustFillARectangleAtTheTopLeft) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> occupied;
    bool passes;
    int w, h;
  };
  const Case cases[] = {
      {"gap in the first row", {{0, 0}, {2, 0}}, false, 0, 0},
      {"short second row", {{0, 0}, {1, 0}, {0, 1}}, false, 0, 0},
      {"empty first column", {{1, 0}, {2, 0}}, false, 0, 0},
      {"empty first row", {{0, 1}, {1, 1}}, false, 0, 0},
      {"2 x 3 block", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}, true, 2, 3},
      {"single row of three", {{0, 0}, {1, 0}, {2, 0}}, true, 3, 1},
      {"full grid", {}, true, 4, 4},
      {"hole inside", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 3}, {1, 3}}, false, 0, 0},
  };
  const OwnedImage image = MakeNoise(4, 3, 1);
  for (const Case& c : cases) {
    Cells cells;
    // An empty occupied list stands for a full 4 x 4 grid.
    if (c.occupied.empty()) {
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) cells.Put(col, r, image);
    }
    for (auto [col, row] : c.occupied) cells.Put(col, row, image);
    auto grid = cells.Grid();
    int w = -1, h = -1;
    // Only occupied cells that form a full rectangle anchored at (0, 0) pass. The rectangle's
    // width and height are then reported.
    EXPECT_EQ(grid->CheckArrangement(&w, &h), c.passes) << c.name;
    if (c.passes) {
      EXPECT_EQ(w, c.w) << c.name;
      EXPECT_EQ(h, c.h) << c.name;
    }
  }
}

TEST(StitchGridTest, CountsImagesAndComparesWidthAndHeight) {
  Cells cells;
  cells.Put(0, 0, MakeNoise(16, 12, 1));
  cells.Put(1, 0, MakeNoise(16, 12, 2));
  auto grid = cells.Grid();
  EXPECT_EQ(grid->CountImages(), 2);
  EXPECT_TRUE(grid->HaveEqualSizes(2, 1));
  // The grid obtained earlier sees the replaced cell, so the size comparison now fails.
  cells.Put(1, 0, MakeNoise(12, 16, 3));  // the same pixels turned: a different size
  EXPECT_FALSE(grid->HaveEqualSizes(2, 1));
  // A cell placed at column 4 of a grid built from columns 0 and 1 is refused.
  EXPECT_FALSE(grid->SetCell(&cells.At(0, 0), 4, 0));
}

TEST(RivozaTest, TooFewImagesOrABadArrangementEndBeforeAnyDialog) {
  FakeEnvironment environment;
  const OwnedImage image = MakeNoise(16, 12, 1);
  struct Case {
    std::vector<std::pair<int, int>> occupied;
    int expected;
  };
  const Case cases[] = {{{}, kRivozaNoImage}, {{{0, 0}}, kRivozaOneImage}, {{{1, 0}}, kRivozaOneImage},
                        {{{0, 0}, {2, 0}}, kRivozaNotARectangle}};
  for (const Case& c : cases) {
    Cells cells;
    for (auto [col, row] : c.occupied) cells.Put(col, row, image);
    // No images, one image (even away from the corner) and a gapped row each return their code
    // before any dialog opens or size question is asked.
    EXPECT_EQ(cells.Grid()->Rivoza(false, true, true), c.expected);
  }
  EXPECT_EQ(environment.progress.opened, 0);
  EXPECT_EQ(environment.sizeQuestions, 0);
}

TEST(RivozaTest, DifferentSizesAskFirstAndNoEndsTheStitch) {
  FakeEnvironment environment;
  const CropGrid crops = MakeCropGrid(2, 1);
  Cells cells;
  cells.Put(0, 0, crops.CropAt(0, 0));
  // The second crop is 10 columns narrower, so the sizes differ. A "no" answer ends with
  // kRivozaNothingToReport and no progress dialog.
  cells.Put(1, 0, Crop(crops.picture, crops.stepX, 0, crops.width - 10, crops.height));
  EXPECT_EQ(cells.Grid()->Rivoza(false, true, true), kRivozaNothingToReport);
  EXPECT_EQ(environment.sizeQuestions, 1);
  EXPECT_EQ(environment.progress.opened, 0);

  environment.answerYes = true;
  // A "yes" answer asks again on this run, stitches and delivers once.
  EXPECT_EQ(cells.Grid()->Rivoza(false, true, true), kRivozaDone);
  EXPECT_EQ(environment.sizeQuestions, 2);
  EXPECT_EQ(environment.deliveries, 1);
  EXPECT_TRUE(cells.NoWorkingCopies());
}

TEST(RivozaTest, ProjectionNeedsOneCommonNonZeroAngle) {
  struct Case {
    std::vector<float> angles;  // of a single row, in order
    bool projected;
  };
  const Case cases[] = {
      {{50, 50}, true}, {{50, 0}, false}, {{0, 0}, false}, {{0, 50, 50}, true}, {{50, 40}, false}};
  for (const Case& c : cases) {
    FakeEnvironment environment;
    const int n = static_cast<int>(c.angles.size());
    const CropGrid crops = MakeCropGrid(n, 1);
    Cells cells;
    for (int k = 0; k < n; ++k) cells.Put(k, 0, crops.CropAt(k, 0), c.angles[k]);
    cells.Grid()->Rivoza(true, true, false);
    // Rows first, one row of n: 10 x (((c + 1)(n + 2) - 1) + c).
    const int projected = 10 * ((2 * (n + 2) - 1) + 1);
    // For n = 2, projected is 10 × (7 + 1) = 80 and flat is 10 × 3 = 30. For n = 3 they are 100
    // and 40.
    const int flat = 10 * ((n + 2) - 1);
    EXPECT_EQ(environment.progress.rangeUpper, c.projected ? projected : flat) << c.angles[0] << "," << c.angles[1];
  }
  // tryCylinder false never projects.
  FakeEnvironment environment;
  const CropGrid crops = MakeCropGrid(2, 1);
  Cells cells;
  Fill(cells, crops, 2, 1, 50.0f);
  cells.Grid()->Rivoza(true, false, false);
  // With tryCylinder false, two images at 50 degrees give the flat range 30.
  EXPECT_EQ(environment.progress.rangeUpper, 30);
}

TEST(RivozaTest, TwoByTwoRangesAreCountedExactlyByTheSteps) {
  struct Case {
    bool rowsFirst;
    float angle;
    int range;
  };
  // Rows first gives 150 with angles and 60 without. Columns first gives 180 and 90, since its
  // extra steps are quarter turns.
  const Case cases[] = {{true, 50.0f, 150}, {true, 0.0f, 60}, {false, 50.0f, 180}, {false, 0.0f, 90}};
  const CropGrid crops = MakeCropGrid(2, 2);
  for (const Case& c : cases) {
    FakeEnvironment environment;
    Cells cells;
    Fill(cells, crops, 2, 2, c.angle);
    EXPECT_EQ(cells.Grid()->Rivoza(c.rowsFirst, true, true), kRivozaDone);
    EXPECT_EQ(environment.progress.rangeUpper, c.range);
    // A positionBeforeFill equal to the range means the steps alone carried the bar to its upper
    // bound before FillToEnd.
    EXPECT_EQ(environment.progress.positionBeforeFill, c.range) << "the steps must fill the bar exactly";
    EXPECT_EQ(environment.progress.closed, 1);
    EXPECT_TRUE(cells.NoWorkingCopies());
  }
}

// A stitch that keeps the cylinder projects every image once and turns and
// joins as the flat stitch does; the range counts exactly those steps. Each
// warp and each join reads the bar through its window once, each quarter
// turn reads it from the dialog.
TEST(KeptCylinderTest, RangesCountOneProjectionPerImageAndTheFlatStitchsSteps) {
  struct Case {
    int columns, rows;
    bool rowsFirst;
    int projections, joins, turns;
    int range;
  };
  const Case cases[] = {
      {1, 3, true, 3, 2, 4, 90},  {1, 3, false, 3, 2, 4, 90},
      {2, 2, true, 4, 3, 3, 100}, {2, 2, false, 4, 3, 6, 130},
      {3, 1, true, 3, 2, 2, 70},  {3, 1, false, 3, 2, 6, 110},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.columns) + " x " + std::to_string(c.rows) +
                             (c.rowsFirst ? " rows first" : " columns first");
    FakeEnvironment environment;
    Cells cells;
    Fill(cells, MakeCropGrid(c.columns, c.rows), c.columns, c.rows, 50.0f);
    EXPECT_EQ(cells.Grid()->Rivoza(c.rowsFirst, true, true, CylinderMode::kKeep), kRivozaDone)
        << name;
    EXPECT_EQ(environment.progress.rangeUpper, c.range) << name;
    // Ties each expected range to the step counts. Example: 2 x 2 columns first has 4 + 3 + 6 = 13
    // steps, so the range is 130.
    EXPECT_EQ(c.range, 10 * (c.projections + c.joins + c.turns)) << name;
    // Warps and joins show up as GetPos messages through the window. Turns show up as reads of the
    // bar from the dialog.
    EXPECT_EQ(environment.progress.getPosMessages, c.projections + c.joins) << name;
    EXPECT_EQ(environment.progress.barReads, c.turns) << name;
    EXPECT_EQ(environment.progress.positionBeforeFill, c.range)
        << name << ": the steps must fill the bar exactly";
    EXPECT_TRUE(cells.NoWorkingCopies()) << name;
  }
}

// Without a projection (angles unknown or different) the mode has nothing
// to keep: the same range and the same panorama as the default.
TEST(KeptCylinderTest, WithoutAProjectionTheStitchIsTheDefaultOne) {
  const CropGrid crops = MakeCropGrid(2, 2, 12);
  for (const float secondAngle : {0.0f, 40.0f}) {
    for (const bool rowsFirst : {true, false}) {
      OwnedImage panoramas[2];
      int ranges[2] = {};
      const CylinderMode modes[] = {CylinderMode::kEachPhase, CylinderMode::kKeep};
      for (int m = 0; m < 2; ++m) {
        FakeEnvironment environment;
        Cells cells;
        Fill(cells, crops, 2, 2, 50.0f);
        // A second angle of 0 or 40 among three 50s removes the projection, so kEachPhase and
        // kKeep must give the same range and identical panorama bytes.
        cells.Put(1, 0, crops.CropAt(1, 0), secondAngle);
        ASSERT_EQ(cells.Grid()->Rivoza(rowsFirst, true, true, modes[m]), kRivozaDone);
        ranges[m] = environment.progress.rangeUpper;
        panoramas[m] = std::move(environment.delivered);
      }
      EXPECT_EQ(ranges[1], ranges[0]);
      ASSERT_EQ(panoramas[1]->width, panoramas[0]->width);
      ASSERT_EQ(panoramas[1]->height, panoramas[0]->height);
      EXPECT_EQ(0, std::memcmp(panoramas[1]->pixels, panoramas[0]->pixels, panoramas[0]->byteSize))
          << secondAngle << (rowsFirst ? " rows first" : " columns first");
    }
  }
}

// The bar passes 15 in the second image's warp: the warp stops at its next
// column, nothing else is projected, turned or joined, nothing is handed
// over, and every working copy is freed. Columns first projects before its
// first turn in this mode, so no turn has run either.
TEST(KeptCylinderTest, CancellingInsideTheProjectionPassEndsTheStitch) {
  const CropGrid crops = MakeCropGrid(3, 1, 7);
  for (const bool rowsFirst : {true, false}) {
    FakeEnvironment environment;
    // At ten units a step the second warp spans 10 to 20. The final position between 15 and 20
    // shows it stopped after the cancel point and before its end.
    environment.progress.cancelAtPosition = 15;
    Cells cells;
    Fill(cells, crops, 3, 1, 50.0f);
    EXPECT_EQ(cells.Grid()->Rivoza(rowsFirst, true, true, CylinderMode::kKeep),
              kRivozaNothingToReport);
    EXPECT_EQ(environment.deliveries, 0);
    // Only two warps begin before the cancel, and neither join nor quarter turn runs.
    EXPECT_EQ(environment.progress.getPosMessages, 2) << "two warps begun, no join";
    EXPECT_EQ(environment.progress.barReads, 0) << "no quarter turn";
    EXPECT_GE(environment.progress.finalPosition, 15);
    EXPECT_LT(environment.progress.finalPosition, 20) << "the second warp did not finish";
    EXPECT_EQ(environment.progress.closed, 1);
    EXPECT_TRUE(cells.NoWorkingCopies());
  }
}

TEST(RivozaTest, GeneratedCropsComeBackAsTheSourcePicture) {
  // Without balancing and projection, every blend mixes equal bytes, so the
  // panorama of exact crops is the picture they were cut from.
  const CropGrid crops = MakeCropGrid(2, 2, 9);
  for (bool rowsFirst : {true, false}) {
    FakeEnvironment environment;
    Cells cells;
    Fill(cells, crops, 2, 2);
    ASSERT_EQ(cells.Grid()->Rivoza(rowsFirst, true, false), kRivozaDone);
    const RgbImage& panorama = *environment.delivered;
    ASSERT_EQ(panorama.width, crops.picture->width);
    ASSERT_EQ(panorama.height, crops.picture->height);
    // Byte equality with the whole picture means each crop landed exactly at (c × 120, r × 90).
    EXPECT_EQ(0, std::memcmp(panorama.pixels, crops.picture->pixels, crops.picture->byteSize))
        << (rowsFirst ? "rows first" : "columns first");
  }
}

// The single row (rows first) and the single column (columns first) come out
// upright and equal to joining the images directly with the pair stitch.
TEST(RivozaTest, ARowAndAColumnMatchThePairStitch) {
  const CropGrid row = MakeCropGrid(3, 1, 3);
  const CropGrid column = MakeCropGrid(1, 2, 4);
  MatchParams params;
  InitMatchParams(&params);
  // Joins a pair with the pair stitch in search mode, union extent, both images adjusted and
  // per-channel balance, and expects kStitchOk.
  auto join = [&](const RgbImage& a, const RgbImage& b) {
    OwnedImage out;
    StitchPlacement placement;
    EXPECT_EQ(StitchPair(out.get(), &a, &b, &placement, &params, kPairSearch, kExtentUnion,
                         kAdjustBoth, kBalancePerChannel, nullptr, 10),
              kStitchOk);
    return out;
  };

  {
    FakeEnvironment environment;
    Cells cells;
    Fill(cells, row, 3, 1);
    ASSERT_EQ(cells.Grid()->Rivoza(true, true, true), kRivozaDone);
    const OwnedImage a = row.CropAt(0, 0), b = row.CropAt(1, 0), c = row.CropAt(2, 0);
    // The row expectation joins left to right: (A with B), then the result with C.
    const OwnedImage expected = join(*join(*a, *b), *c);
    ASSERT_EQ(environment.delivered->width, expected->width);
    ASSERT_EQ(environment.delivered->height, expected->height);
    EXPECT_EQ(0, std::memcmp(environment.delivered->pixels, expected->pixels, expected->byteSize));
  }
  {
    FakeEnvironment environment;
    Cells cells;
    Fill(cells, column, 1, 2);
    ASSERT_EQ(cells.Grid()->Rivoza(false, true, true), kRivozaDone);
    ProgressLog log;
    FakeProgress bar(&log);
    OwnedImage upper = column.CropAt(0, 0), lower = column.CropAt(0, 1);
    // The column expectation turns both crops counter-clockwise so the column becomes a row. They
    // are joined, and the result is turned back clockwise.
    RotateQuarterTurn(upper.get(), true, &bar);
    RotateQuarterTurn(lower.get(), true, &bar);
    OwnedImage expected = join(*upper, *lower);
    RotateQuarterTurn(expected.get(), false, &bar);
    ASSERT_EQ(environment.delivered->width, expected->width);
    ASSERT_EQ(environment.delivered->height, expected->height);
    EXPECT_EQ(0, std::memcmp(environment.delivered->pixels, expected->pixels, expected->byteSize));
    // Upright: the upper crop's top-left pixel is the panorama's.
    EXPECT_EQ(0, std::memcmp(environment.delivered->pixels, column.picture->pixels, 3));
  }
}

TEST(RivozaTest, AnImageWithoutAngleIsLeftFlatInAProjectedStitch) {
  // Every warp and every join reads the bar once. Angles 0, 50, 50 project
  // the two right images only; the strip then sits in the cell of the image
  // without an angle and is not unprojected.
  FakeEnvironment environment;
  const CropGrid crops = MakeCropGrid(3, 1, 6);
  Cells cells;
  cells.Put(0, 0, crops.CropAt(0, 0), 0.0f);
  cells.Put(1, 0, crops.CropAt(1, 0), 50.0f);
  cells.Put(2, 0, crops.CropAt(2, 0), 50.0f);
  EXPECT_EQ(cells.Grid()->Rivoza(true, true, false), kRivozaDone);
  // Only the two images with angle 50 are warped, and the three images need two joins.
  EXPECT_EQ(environment.progress.getPosMessages, 2 /* warps */ + 2 /* joins */);
}

TEST(RivozaTest, APanoramaTheHostCannotTakeEndsWithNothingFurtherToReport) {
  FakeEnvironment environment;
  environment.refuseDelivery = true;
  const CropGrid crops = MakeCropGrid(2, 1);
  for (bool rowsFirst : {true, false}) {
    Cells cells;
    Fill(cells, crops, 2, 1);
    // A refused panorama still ends with every working copy freed, for both orders.
    EXPECT_EQ(cells.Grid()->Rivoza(rowsFirst, true, true), kRivozaNothingToReport);
    EXPECT_TRUE(cells.NoWorkingCopies());
  }
}

TEST(RivozaTest, CancellingInTheFirstPassDeliversNothing) {
  FakeEnvironment environment;
  // Cancelling as soon as the range is set ends the first pass. Nothing is delivered, and the
  // dialog is closed exactly once.
  environment.progress.cancelAfterRange = true;
  const CropGrid crops = MakeCropGrid(2, 2);
  Cells cells;
  Fill(cells, crops, 2, 2, 50.0f);
  EXPECT_EQ(cells.Grid()->Rivoza(true, true, true), kRivozaNothingToReport);
  EXPECT_EQ(environment.deliveries, 0);
  EXPECT_EQ(environment.progress.closed, 1);
  EXPECT_TRUE(cells.NoWorkingCopies());
}

TEST(RivozaTest, ExceptionsInsideTheAssemblyAreReportedAndFreeEverything) {
  const CropGrid crops = MakeCropGrid(2, 2);
  {
    // The first quarter turn cannot get its buffer: the library's memory
    // exception, reported, nothing further to tell.
    FakeEnvironment environment;
    Cells cells;
    Fill(cells, crops, 2, 2);
    int pixelBuffers = 0;
    // Pixel buffers fail from the fifth on. The first four are the 2 x 2 grid's working copies, so
    // the first quarter turn is the first request to fail.
    SetAllocationFailureHook([&pixelBuffers](EngineBuffer kind, std::size_t) {
      return kind == EngineBuffer::Pixels && ++pixelBuffers > 4;  // after the 4 copies
    });
    EXPECT_EQ(cells.Grid()->Rivoza(false, true, true), kRivozaNothingToReport);
    // The hook is cleared before the asserts below, so their early return cannot leave it
    // installed for later tests.
    SetAllocationFailureHook(nullptr);
    ASSERT_EQ(environment.reports.size(), 1u);
    // rfind from position 0 checks only that the single report begins with "library: ".
    EXPECT_EQ(environment.reports[0].rfind("library: ", 0), 0u);
    EXPECT_EQ(environment.progress.closed, 1);
    EXPECT_TRUE(cells.NoWorkingCopies());
  }
  {
    // Any other exception: the unexpected-error report and result 5.
    FakeEnvironment environment;
    // The fake bar throws an ordinary exception once the position reaches 25. Rivoza reports
    // "unexpected" and returns kRivozaJoinFailed.
    environment.progress.throwAtPosition = 25;
    Cells cells;
    Fill(cells, crops, 2, 2);
    EXPECT_EQ(cells.Grid()->Rivoza(true, true, true), kRivozaJoinFailed);
    EXPECT_EQ(environment.reports, std::vector<std::string>{"unexpected"});
    EXPECT_EQ(environment.deliveries, 0);
    EXPECT_TRUE(cells.NoWorkingCopies());
  }
}

TEST(AssemblyTest, AGridWithoutWorkingCopiesEndsAsAFailedJoin) {
  FakeEnvironment environment;
  Cells cells;
  Fill(cells, MakeCropGrid(2, 1), 2, 1);
  ProgressLog log;
  FakeProgress bar(&log);
  auto grid = cells.Grid();
  // Without working copies, both assembly orders return kRivozaJoinFailed and deliver nothing.
  EXPECT_EQ(grid->StitchRowsFirst(false, true, &bar), kRivozaJoinFailed);
  EXPECT_EQ(grid->StitchColumnsFirst(false, true, &bar), kRivozaJoinFailed);
  EXPECT_EQ(environment.deliveries, 0);
}

TEST(RotateQuarterTurnTest, TurnsBothWaysAndBackWithTenUnitsOfProgress) {
  ProgressLog log;
  FakeProgress bar(&log);
  bar.SetRange(0, 100);
  bar.SetPos(20);
  const OwnedImage original = MakeNoise(5, 3, 8);
  OwnedImage image = MakeNoise(5, 3, 8);
  RotateQuarterTurn(image.get(), true, &bar);
  ASSERT_EQ(image->width, 3);
  ASSERT_EQ(image->height, 5);
  // A 5 x 3 image becomes 3 x 5. That is 15 pixels of 3 bytes, 45 bytes.
  EXPECT_EQ(image->byteSize, 45u);
  // Counter-clockwise: source (row i, column j) is now at row w - 1 - j, column i.
  EXPECT_EQ(0, std::memcmp(image.At(0, 4), original.At(0, 0), 3));
  // Source row 2, column 4 lands at row 5 - 1 - 4 = 0, column 2.
  EXPECT_EQ(0, std::memcmp(image.At(2, 0), original.At(4, 2), 3));
  EXPECT_EQ(bar.GetPos(), 30);
  RotateQuarterTurn(image.get(), false, &bar);
  // Each quarter turn adds 10 to the bar: 20 goes to 30, then to 40.
  EXPECT_EQ(bar.GetPos(), 40);
  ASSERT_EQ(image->width, 5);
  // A counter-clockwise turn followed by a clockwise one restores the original bytes exactly.
  EXPECT_EQ(0, std::memcmp(image->pixels, original->pixels, original->byteSize));
}

}  // namespace
