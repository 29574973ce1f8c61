// How good each join's match was: registration's best correlation at full
// resolution, carried through the pair stitch to the assembly's record of
// its joins, without changing anything the stitch decides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/memory.h"
#include "engine/registration.h"
#include "engine/registration_reference.h"
#include "engine/stitch_grid.h"
#include "engine/stitch_pair.h"
#include "tests/support/fake_stitch_services.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::MakeUniform;
using testing_images::OwnedImage;
using testing_stitch::FakeEnvironment;

// Returns the parameters InitMatchParams writes; its result goes unchecked because it is handed a
// real object.
MatchParams Defaults() {
  MatchParams params;
  InitMatchParams(&params);
  return params;
}

// Each pair is searched three ways (plain, scored and reference), and all three must agree on the
// result code and the position. The scored search must also report a correlation within the case's
// inclusive bounds. For the uniform grey pair, both bounds are 0.
TEST(JoinConfidenceTest, TheScoredSearchFindsWhatTheSearchFindsAndTellsHowWell) {
  const OwnedImage picture = MakeTexture(700, 500, 3);
  struct Case {
    const char* name;
    OwnedImage a, b;
    double low, high;  // the correlation expected, inclusive
  };
  Case cases[] = {
      {"exact crops, 40 % overlap", Crop(picture, 0, 0, 400, 300), Crop(picture, 240, 20, 400, 300),
       0.999999, 1.000001},
      {"noise", MakeNoise(400, 300, 1), MakeNoise(400, 300, 2), -0.2, 0.2},
      {"unrelated textures", MakeTexture(400, 300, 8), MakeTexture(400, 300, 9), -1.0, 0.9},
      // Flat overlaps have no correlation: every score is 0.
      {"uniform grey", MakeUniform(300, 200, 128), MakeUniform(300, 200, 128), 0.0, 0.0},
  };
  const MatchParams params = Defaults();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    int x = 0, y = 0, sx = 0, sy = 0, rx = 0, ry = 0;
    // Starts at -7, below any correlation, so a scored search that never wrote it fails the lower
    // bound.
    double correlation = -7;
    const int code = FindOverlap(c.a.get(), c.b.get(), &params, &x, &y, 0, 0, nullptr);
    // Same arguments as the plain search, plus the place for the correlation, so any difference in
    // code or position comes from the scoring alone.
    const int scored =
        FindOverlapScored(c.a.get(), c.b.get(), &params, &sx, &sy, 0, 0, nullptr, &correlation);
    const int reference = FindOverlapReference(c.a.get(), c.b.get(), &params, &rx, &ry, 0, 0, nullptr);
    EXPECT_EQ(scored, code);
    EXPECT_EQ(sx, x);
    EXPECT_EQ(sy, y);
    EXPECT_EQ(reference, code);
    EXPECT_EQ(rx, x);
    EXPECT_EQ(ry, y);
    EXPECT_GE(correlation, c.low);
    EXPECT_LE(correlation, c.high);
  }
}

// Three searches that stop early (a missing second image, a failed allocation and no reduced copy)
// must each leave the correlation NaN rather than keep a stale value.
TEST(JoinConfidenceTest, ASearchThatEndsBeforeFullResolutionHasNoScore) {
  const MatchParams params = Defaults();
  const OwnedImage a = MakeTexture(200, 150, 1);
  double correlation = 0;
  int x = 0, y = 0;
  EXPECT_EQ(FindOverlapScored(a.get(), nullptr, &params, &x, &y, 0, 0, nullptr, &correlation),
            kStitchMissingImage);
  EXPECT_TRUE(std::isnan(correlation));
  // Out of memory for the row statistics of the coarse search.
  SetAllocationFailureHook([](EngineBuffer kind, std::size_t) {
    return kind == EngineBuffer::RowStatistics;
  });
  // Reset to 0 before each call, so the NaN checked afterwards can only come from that call.
  correlation = 0;
  EXPECT_EQ(FindOverlapScored(a.get(), a.get(), &params, &x, &y, 0, 0, nullptr, &correlation),
            kStitchOutOfMemory);
  SetAllocationFailureHook(nullptr);
  EXPECT_TRUE(std::isnan(correlation));
  // So narrow that the first refinement level has no reduced copy.
  const OwnedImage narrowA = MakeTexture(5, 5000, 2), narrowB = MakeTexture(5, 5000, 3);
  correlation = 0;
  EXPECT_EQ(FindOverlapScored(narrowA.get(), narrowB.get(), &params, &x, &y, 0, 0, nullptr,
                              &correlation),
            kStitchNoReducedCopy);
  EXPECT_TRUE(std::isnan(correlation));
}

// Passing a PairMatch must not change what the pair stitch does: the code, the placement and, when
// pixels are made, the bytes must match the call without it. Crop a starts at (0, 10) and b at
// (150, 0), so b lies 150 columns right of and 10 rows above a, giving 150 and -10.
TEST(JoinConfidenceTest, ThePairStitchTellsThePositionItJoinedAt) {
  const OwnedImage picture = MakeTexture(400, 200, 5);
  const OwnedImage a = Crop(picture, 0, 10, 250, 180), b = Crop(picture, 150, 0, 250, 180);
  const MatchParams params = Defaults();
  struct Case {
    int mode;
    bool searched;
  };
  for (const Case c : {Case{kPairSearch, true}, Case{kPairSearchOnly, true}, Case{kPairPlaced, false}}) {
    SCOPED_TRACE(c.mode);
    OwnedImage plain, matched;
    StitchPlacement placement, placementMatched;
    // Both placements start at the true offset, so the placed mode joins there without searching.
    placement.ax = placementMatched.ax = 150;
    placement.ay = placementMatched.ay = -10;
    PairMatch match;
    const int code = StitchPair(plain.get(), a.get(), b.get(), &placement, &params, c.mode,
                                kExtentUnion, kAdjustBoth, kBalancePerChannel, nullptr, 10);
    EXPECT_EQ(StitchPair(matched.get(), a.get(), b.get(), &placementMatched, &params, c.mode,
                         kExtentUnion, kAdjustBoth, kBalancePerChannel, nullptr, 10, &match),
              code);
    EXPECT_EQ(placementMatched.ax, placement.ax);
    EXPECT_EQ(placementMatched.ay, placement.ay);
    // The search-only mode's output pixels are not compared.
    if (c.mode != kPairSearchOnly) {
      ASSERT_EQ(matched->byteSize, plain->byteSize);
      EXPECT_EQ(0, std::memcmp(matched->pixels, plain->pixels, plain->byteSize));
    }
    if (c.searched) {
      EXPECT_EQ(match.x, 150);
      EXPECT_EQ(match.y, -10);
      EXPECT_NEAR(match.correlation, 1.0, 1e-9);
    } else {
      EXPECT_TRUE(std::isnan(match.correlation));
    }
  }
}

// The top-left 2 x 2 cells: crops of one picture, or noise.
class Grid {
 public:
  // Fills cells (0,0), (1,0), (0,1) and (1,1) at record index r * 4 + c and leaves the other
  // twelve records empty. Each filled record owns a malloc'd copy of its pixels, which Release
  // frees in the destructor. Noise seeds 1 to 4 give each cell different noise.
  explicit Grid(bool noise) {
    const OwnedImage picture = MakeTexture(320, 240, 19);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        const OwnedImage image = noise ? MakeNoise(200, 150, static_cast<std::uint32_t>(r * 2 + c + 1))
                                       : Crop(picture, c * 120, r * 90, 200, 150);
        ImageRecord& record = m_records[r * 4 + c];
        record.image = *image;
        record.image.pixels = static_cast<unsigned char*>(std::malloc(image->byteSize));
        std::memcpy(record.image.pixels, image->pixels, image->byteSize);
      }
    }
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) grid.SetCell(&m_records[r * 4 + c], c, r);
  }
  ~Grid() {
    for (ImageRecord& record : m_records) record.Release();
  }
  CStitchGrid grid{4, 4};

 private:
  ImageRecord m_records[16];
};

// Columns first joins each column's two images top to bottom and then joins the two column strips.
// Rows first mirrors this. Crops and unrelated noise must both give a record of exactly three
// joins in that order.
TEST(JoinConfidenceTest, TheAssemblyRecordsEveryJoinInTheOrderItMadeThem) {
  struct Expected {
    JoinKind kind;
    std::uint32_t fc, fr, nc, nr;
  };
  struct Case {
    bool rowsFirst;
    Expected joins[3];
  };
  const Case cases[] = {
      {false,
       {{JoinKind::kColumn, 0, 0, 0, 1}, {JoinKind::kColumn, 1, 0, 1, 1},
        {JoinKind::kColumnStrips, 0, 0, 1, 0}}},
      {true,
       {{JoinKind::kRow, 0, 0, 1, 0}, {JoinKind::kRow, 0, 1, 1, 1},
        {JoinKind::kRowStrips, 0, 0, 0, 1}}},
  };
  for (const Case& c : cases) {
    for (bool noise : {false, true}) {
      SCOPED_TRACE(std::string(c.rowsFirst ? "rows first" : "columns first") +
                   (noise ? ", noise" : ", crops"));
      FakeEnvironment environment;
      Grid cells(noise);
      // What an earlier stitch left goes.
      cells.grid.joins.resize(5);
      ASSERT_EQ(cells.grid.Rivoza(c.rowsFirst, true, false), kRivozaDone);
      ASSERT_EQ(cells.grid.joins.size(), 3u);
      for (int k = 0; k < 3; ++k) {
        const JoinRecord& join = cells.grid.joins[static_cast<std::size_t>(k)];
        EXPECT_EQ(join.kind, c.joins[k].kind);
        EXPECT_EQ(join.firstColumn, c.joins[k].fc);
        EXPECT_EQ(join.firstRow, c.joins[k].fr);
        EXPECT_EQ(join.nextColumn, c.joins[k].nc);
        EXPECT_EQ(join.nextRow, c.joins[k].nr);
        // A border warning still counts as a made join.
        EXPECT_TRUE(join.code == kStitchOk || join.code == kStitchBorderWarning);
        if (noise) {
          EXPECT_LT(join.match.correlation, 0.2);
        } else {
          EXPECT_NEAR(join.match.correlation, 1.0, 1e-9);
        }
      }
      // Exact crops lie 120 columns and 90 rows apart; vertical joins are
      // registered turned, so the 90 rows are 90 columns there.
      if (!noise) {
        // Neighbouring crops are 120 columns and 90 rows apart. Rows first, the first join is
        // horizontal and lands at x = 120. Columns first, it is vertical, so it is registered
        // turned and lands at x = 90.
        EXPECT_EQ(cells.grid.joins[0].match.x, c.rowsFirst ? 120 : 90);
        EXPECT_EQ(cells.grid.joins[0].match.y, 0);
      }
    }
  }
}

// With every row-statistics allocation failing, the first join's search fails. The assembly then
// stops with kRivozaJoinFailed and records only that join, with its out-of-memory code and no
// correlation.
TEST(JoinConfidenceTest, AFailedJoinIsRecordedWithItsCode) {
  FakeEnvironment environment;
  Grid cells(false);
  SetAllocationFailureHook([](EngineBuffer kind, std::size_t) {
    return kind == EngineBuffer::RowStatistics;
  });
  EXPECT_EQ(cells.grid.Rivoza(false, true, false), kRivozaJoinFailed);
  SetAllocationFailureHook(nullptr);
  ASSERT_EQ(cells.grid.joins.size(), 1u);
  EXPECT_EQ(cells.grid.joins[0].code, kStitchOutOfMemory);
  EXPECT_TRUE(std::isnan(cells.grid.joins[0].match.correlation));
}

}  // namespace
