/*
 * Tests the tone-balancing steps of the stitcher, one step at a time and then inside
 * CompositePair. OverlapRegion turns a pair's layout into a sample rectangle and a placement.
 * SampleOverlap sums one channel of A and B, and their squares, on a grid over that rectangle.
 * SolveBalance turns the two means and deviations into gain and offset curves for A and for B.
 * BuildToneLut and ApplyToneLuts make byte tables of the curves and apply them, and
 * EstimateBalance joins sampling and solving. Most pairs are cut from one picture and B is toned
 * by a known gain and offset, so the expected curves are known exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/balance.h"
#include "engine/compositing.h"
#include "engine/compositing_reference.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

using Output = testing_images::EngineOutput;

// The sample grid: the points of A's frame at which a pair's overlap is
// sampled. A point in an image's last column or row reads the one before it.
struct GridCase {
  const char* name;
  // Sizes of the two images, the overlap in columns and B's row offset in A's frame; B's column
  // offset is wA - ov, as the test derives it.
  int wA, hA, wB, hB, ov, dy;
  std::vector<int> columns;  // sampled columns of A's frame
  std::vector<int> rows;     // sampled rows of A's frame
};

// Lets gtest print a case by its name in failure messages and test names, instead of dumping the
// struct's bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class SampleGridTest : public ::testing::TestWithParam<GridCase> {};

// The expected sums are built by reading pixels directly at the clamped grid points, and then
// compared exactly with what SampleOverlap accumulates.
TEST_P(SampleGridTest, SamplesEveryTenPixelsOfTheOverlap) {
  const GridCase& c = GetParam();
  OwnedImage a = MakeNoise(c.wA, c.hA, 1);
  OwnedImage b = MakeNoise(c.wB, c.hB, 2);
  const BalanceRegion region = OverlapRegion(*a, *b, c.dy, c.ov);
  // B's column 0 lies on A's column dx; for the worked example this is 100 - 40 = 60, so B's
  // column x - 60 meets A's column x.
  const int dx = c.wA - c.ov;
  for (int channel = 0; channel < 3; ++channel) {
    BalanceSamples s;
    // The region's bounds and placement are passed through unchanged. Step 10 gives the
    // every-tenth-pixel grid that the cases list.
    ASSERT_TRUE(SampleOverlap(&s, a.get(), b.get(), region.x0, region.y0, region.x1, region.y1,
                              &region.placement, 10.0, channel));
    BalanceSamples expected;
    for (int y : c.rows) {
      for (int x : c.columns) {
        // Clamping to w - 2 and h - 2 makes a point on an image's last column or row read the one
        // before it. For example, column 99 of a 100-wide A reads column 98.
        const double av = a.At(std::min(x, c.wA - 2), std::min(y, c.hA - 2))[channel];
        // B is read at A's coordinates minus (dx, dy), with the same last-column and last-row
        // clamp applied in B's own size.
        const double bv = b.At(std::min(x - dx, c.wB - 2), std::min(y - c.dy, c.hB - 2))[channel];
        expected.sumA += av;
        expected.sumB += bv;
        expected.sumSqA += av * av;
        expected.sumSqB += bv * bv;
        ++expected.count;
      }
    }
    // Exact equality holds because every term is a whole number and every sum stays far below
    // 2^53. The order of addition therefore cannot change the result.
    EXPECT_EQ(s.count, expected.count);
    EXPECT_EQ(s.sumA, expected.sumA) << "channel " << channel;
    EXPECT_EQ(s.sumB, expected.sumB) << "channel " << channel;
    EXPECT_EQ(s.sumSqA, expected.sumSqA) << "channel " << channel;
    EXPECT_EQ(s.sumSqB, expected.sumSqB) << "channel " << channel;
  }
}

// In BLower, dy 23 puts B's row 0 on A's row 23. In BHigher, dy -15 puts B's row 15 on A's row 0.
// Only rows both images share are sampled, still on A's 10-pixel grid.
INSTANTIATE_TEST_SUITE_P(
    Overlaps, SampleGridTest,
    ::testing::Values(
        // 4 columns x 8 rows = 32 points; row 79 is the last common row, never sampled.
        GridCase{"WorkedExample", 100, 80, 100, 80, 40, 0, {60, 70, 80, 90},
                 {0, 10, 20, 30, 40, 50, 60, 70}},
        // Column 99 is A's last: it reads column 98.
        GridCase{"LastColumnOfAReadsTheOneBefore", 100, 80, 100, 80, 41, 0, {59, 69, 79, 89, 99},
                 {0, 10, 20, 30, 40, 50, 60, 70}},
        GridCase{"FiveColumnOverlapSamplesItsFirstColumnOnly", 100, 30, 60, 30, 5, 0, {95},
                 {0, 10, 20}},
        // Rows 23 .. 71 of A are common with a 50-row B starting at row 23.
        GridCase{"BLower", 100, 80, 70, 50, 30, 23, {70, 80, 90}, {23, 33, 43, 53, 63}},
        // A's rows 0 .. 64 meet B's rows 15 .. 79.
        GridCase{"BHigher", 100, 80, 70, 80, 30, -15, {70, 80, 90}, {0, 10, 20, 30, 40, 50, 60}}),
    [](const auto& p) { return std::string(p.param.name); });

// For 80 common rows, y1 is 79 rather than 80, which matches the worked grid, where row 79 is
// never sampled. x1 is A's full width of 100.
TEST(SampleOverlapTest, RegionOfTheWorkedExample) {
  OwnedImage a = MakeNoise(100, 80, 1);
  OwnedImage b = MakeNoise(100, 80, 2);
  const BalanceRegion region = OverlapRegion(*a, *b, 0, 40);
  EXPECT_EQ(region.x0, 60);
  EXPECT_EQ(region.x1, 100);
  EXPECT_EQ(region.y0, 0);
  EXPECT_EQ(region.y1, 79);
  EXPECT_EQ(region.placement.ax, 60);
  EXPECT_EQ(region.placement.ay, 0);
  EXPECT_EQ(region.placement.bx, 0);
  EXPECT_EQ(region.placement.by, 0);
}

TEST(SampleOverlapTest, DirectReadsGiveTheSumsOfBilinearSampling) {
  // Grids on and off whole numbers, reaching past every edge of both images.
  std::mt19937 random(17);
  // A fresh distribution on each call gives an integer in [lo, hi]; the fixed seed makes every run
  // draw the same trials.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  int whole = 0;
  for (int trial = 0; trial < 300; ++trial) {
    OwnedImage a = MakeNoise(pick(2, 60), pick(2, 60), static_cast<std::uint32_t>(trial));
    OwnedImage b = MakeNoise(pick(2, 60), pick(2, 60), static_cast<std::uint32_t>(trial + 500));
    StitchPlacement placement;
    // A's offset reaches up to 20 pixels outside either image, so that some grid points fall past
    // every edge.
    placement.ax = pick(-20, 80);
    placement.ay = pick(-20, 80);
    placement.bx = pick(-5, 5);
    placement.by = pick(-5, 5);
    // Every fourth trial moves x0 by a quarter, a half or three quarters of a pixel, which puts
    // the grid between whole columns.
    const double fraction = trial % 4 == 0 ? 0.25 * pick(1, 3) : 0.0;
    const double x0 = pick(-15, 70) + fraction;
    const double y0 = pick(-15, 70);
    const double x1 = x0 + pick(0, 80);
    const double y1 = y0 + pick(0, 80);
    // Every fifth trial uses step 2.5, so its grid points after the first leave whole columns even
    // when x0 is whole.
    const double step = trial % 5 == 0 ? 2.5 : pick(1, 12);
    whole += fraction == 0 && trial % 5 != 0;
    for (int channel = 0; channel < 3; ++channel) {
      BalanceSamples direct;
      BalanceSamples bilinear;
      ASSERT_TRUE(SampleOverlap(&direct, a.get(), b.get(), x0, y0, x1, y1, &placement, step,
                                channel));
      ASSERT_TRUE(SampleOverlapBilinear(&bilinear, a.get(), b.get(), x0, y0, x1, y1, &placement,
                                        step, channel));
      ASSERT_EQ(direct.count, bilinear.count) << "trial " << trial;
      ASSERT_EQ(direct.sumA, bilinear.sumA) << "trial " << trial;
      ASSERT_EQ(direct.sumB, bilinear.sumB) << "trial " << trial;
      ASSERT_EQ(direct.sumSqA, bilinear.sumSqA) << "trial " << trial;
      ASSERT_EQ(direct.sumSqB, bilinear.sumSqB) << "trial " << trial;
    }
  }
  EXPECT_GT(whole, 150);
}

// Tone curves from statistics, and the tables made of them.
struct SolveCase {
  const char* name;
  int side;
  double gainA, offsetA, gainB, offsetB;
  // Each pair is a byte value v and the entry the built table must hold for it.
  std::vector<std::pair<int, int>> tableA;  // v -> table entry
  std::vector<std::pair<int, int>> tableB;
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class SolveBalanceTest : public ::testing::TestWithParam<SolveCase> {};

// With means 100 and 140 and deviations 10 and 40, Both maps A by 2v - 80 and B by 0.5v + 50: both
// means go to 120 and both deviations to 20. RightOnly keeps A and maps B by 10/40 = 0.25 with
// offset 100 - 0.25 * 140 = 65. LeftOnly keeps B and maps A by 40/10 = 4 with offset 140 - 4 * 100
// = -260.
TEST_P(SolveBalanceTest, MeansOneHundredAndOneFortyDeviationsTenAndForty) {
  const SolveCase& c = GetParam();
  ChannelBalance balance;
  // The arguments are the side, the means of A and B, then their deviations.
  ASSERT_TRUE(SolveBalance(&balance, c.side, 100, 140, 10, 40));
  EXPECT_EQ(balance.gainA, c.gainA);
  EXPECT_EQ(balance.offsetA, c.offsetA);
  EXPECT_EQ(balance.gainB, c.gainB);
  EXPECT_EQ(balance.offsetB, c.offsetB);
  unsigned char tableA[256];
  unsigned char tableB[256];
  BuildToneLut(tableA, static_cast<float>(balance.gainA), static_cast<float>(balance.offsetA));
  BuildToneLut(tableB, static_cast<float>(balance.gainB), static_cast<float>(balance.offsetB));
  for (auto [v, entry] : c.tableA) EXPECT_EQ(tableA[v], entry) << "A's table at " << v;
  for (auto [v, entry] : c.tableB) EXPECT_EQ(tableB[v], entry) << "B's table at " << v;
}

// The table entries show clamping and truncation. In A's Both table, 30 gives 2 * 30 - 80 = -20,
// clamped to 0. In B's Both table, 255 gives 177.5, stored as 177, and 1 gives 50.5, stored as 50.
INSTANTIATE_TEST_SUITE_P(
    Sides, SolveBalanceTest,
    ::testing::Values(
        SolveCase{"Both", kAdjustBoth, 2, -80, 0.5, 50, {{30, 0}, {100, 120}, {200, 255}},
                  {{140, 120}, {1, 50}, {255, 177}}},
        SolveCase{"RightOnly", kAdjustRight, 1, 0, 0.25, 65, {{0, 0}, {77, 77}, {255, 255}},
                  {{140, 100}, {0, 65}, {255, 128}}},
        SolveCase{"LeftOnly", kAdjustLeft, 4, -260, 1, 0, {{100, 140}, {65, 0}, {129, 255}},
                  {{0, 0}, {140, 140}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SolveBalanceTest, NoDeviationOrAnUnknownSideGivesFalseAndZeroCurves) {
  struct Case {
    int side;
    double sdA, sdB;
  };
  for (const Case& c : {Case{kAdjustBoth, 0, 40}, Case{kAdjustRight, 10, 0}, Case{3, 10, 40},
                        Case{-1, 10, 40}}) {
    // The curves start nonzero so the checks below prove that a failed solve clears all four
    // values, not merely that it leaves them alone.
    ChannelBalance balance{1, 2, 3, 4};
    EXPECT_FALSE(SolveBalance(&balance, c.side, 100, 140, c.sdA, c.sdB)) << c.side;
    EXPECT_EQ(balance.gainA, 0);
    EXPECT_EQ(balance.offsetA, 0);
    EXPECT_EQ(balance.gainB, 0);
    EXPECT_EQ(balance.offsetB, 0);
  }
}

TEST(BuildToneLutTest, TheSumIsRoundedToFloatBeforeItIsTruncated) {
  // v + 0.99999994 is below v + 1 as a double but rounds up to it as a
  // float for every v from 1 on.
  unsigned char table[256];
  // With gain 1, table[0] is 0.99999994, which truncates to 0. From 1 on the float sum becomes v +
  // 1, and 255 + 1 clamps to 255.
  BuildToneLut(table, 1.0f, 0.99999994f);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[100], 101);
  EXPECT_EQ(table[254], 255);
  EXPECT_EQ(table[255], 255);
  // Negative results clamp to 0, large ones to 255.
  BuildToneLut(table, -1.0f, 10.5f);
  // Gain -1 and offset 10.5 give 10.5 at 0, which is stored as 10, and 0.5 at 10, which is stored
  // as 0. At 200 the result is -189.5, which clamps to 0.
  EXPECT_EQ(table[0], 10);
  EXPECT_EQ(table[10], 0);
  EXPECT_EQ(table[200], 0);
}

TEST(ApplyToneLutsTest, EachByteOfAPixelGoesThroughItsOwnTable) {
  unsigned char tables[3][256];
  for (int v = 0; v < 256; ++v) {
    tables[0][v] = static_cast<unsigned char>(255 - v);
    tables[1][v] = static_cast<unsigned char>(v / 2);
    // The three tables differ at almost every value, so using the wrong table for a byte would
    // show.
    tables[2][v] = static_cast<unsigned char>(v ^ 0x55);
  }
  OwnedImage image = MakeNoise(7, 3, 4);
  std::vector<unsigned char> before(image->pixels, image->pixels + image->byteSize);
  ApplyToneLuts(image.get()->pixels, 7, 3, tables[0], tables[1], tables[2]);
  for (std::size_t k = 0; k < before.size(); ++k) {
    // Byte k of the interleaved buffer belongs to channel k % 3, so the first byte of each pixel
    // goes through the first table.
    EXPECT_EQ(image->pixels[k], tables[k % 3][before[k]]) << k;
  }
  // No pixels: nothing changes.
  std::vector<unsigned char> after(image->pixels, image->pixels + image->byteSize);
  // A zero width or a zero height means no pixels, and the buffer must stay byte for byte as it
  // was.
  ApplyToneLuts(image.get()->pixels, 0, 3, tables[0], tables[1], tables[2]);
  ApplyToneLuts(image.get()->pixels, 7, 0, tables[0], tables[1], tables[2]);
  EXPECT_EQ(std::vector<unsigned char>(image->pixels, image->pixels + image->byteSize), after);
}

// A pair cut from one picture, B's channels toned by known gains and offsets.
// The picture's values are even, so that halving them is exact.
struct TonedPair {
  OwnedImage a;
  OwnedImage b;
};

// A takes columns 0-99 and B columns 60-159 of one 160 x 80 picture, so at overlap 40 they share
// exactly the same content before B is toned. constantChannel, if given, flattens that channel of
// A only.
TonedPair MakeTonedPair(double gain, double offset, int constantChannel = -1) {
  OwnedImage picture = MakeTexture(160, 80, 21);
  // Clearing the lowest bit makes every value even, so with gain 0.5 the product v * gain has no
  // fraction to truncate.
  for (std::uint32_t k = 0; k < picture->byteSize; ++k) picture.get()->pixels[k] &= 0xFE;
  TonedPair pair{Crop(picture, 0, 0, 100, 80), Crop(picture, 60, 0, 100, 80)};
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 100; ++x) {
      for (int k = 0; k < 3; ++k) {
        unsigned char& v = pair.b.At(x, y)[k];
        // The cast truncates: with gain 0.6 and offset 30, a value of 201 becomes 150.6 and is
        // stored as 150.
        v = static_cast<unsigned char>(v * gain + offset);
        // Setting a channel of A to 77 everywhere gives it zero deviation, which is what the
        // failure cases and the flat-channel compositor cases need.
        if (k == constantChannel) pair.a.At(x, y)[k] = 77;
      }
    }
  }
  return pair;
}

TEST(EstimateBalanceTest, RecoversTheToneOfASyntheticPair) {
  // B = A / 2 + 40 exactly: B takes A's statistics through 2 v - 80.
  TonedPair pair = MakeTonedPair(0.5, 40);
  // dy 0 and overlap 40 put B's column 0 on A's column 60.
  const BalanceRegion r = OverlapRegion(*pair.a, *pair.b, 0, 40);
  for (int channel = 0; channel < 3; ++channel) {
    ChannelBalance balance;
    ASSERT_TRUE(EstimateBalance(&balance, pair.a.get(), pair.b.get(), r.x0, r.y0, r.x1, r.y1,
                                &r.placement, 10.0, kAdjustRight, channel));
    // kAdjustRight leaves A's curve at gain 1 and offset 0, and moves B onto A. The curve 2v - 80
    // undoes v / 2 + 40.
    EXPECT_EQ(balance.gainA, 1);
    EXPECT_EQ(balance.offsetA, 0);
    // Close rather than exact, because means and deviations come out of floating-point division
    // and square roots over the sampled sums.
    EXPECT_NEAR(balance.gainB, 2.0, 1e-9) << channel;
    EXPECT_NEAR(balance.offsetB, -80.0, 1e-6) << channel;
  }
}

TEST(EstimateBalanceTest, FailsWhenThereIsNothingToMeasure) {
  // Only channel 2 of A is flat in this pair, so channels 0 and 1 of it still measure normally.
  TonedPair flat = MakeTonedPair(0.5, 40, /*constantChannel=*/2);
  TonedPair pair = MakeTonedPair(0.5, 40);
  struct Case {
    const char* name;
    const TonedPair* images;
    int dy;
    int side;
    int channel;
    bool measured;
  };
  // dy 79 and -79 leave a single common row, and neither is measured; dy -78 leaves two, and that
  // is enough.
  const Case cases[] = {
      {"control", &pair, 0, kAdjustBoth, 2, true},
      {"constant channel of A", &flat, 0, kAdjustBoth, 2, false},
      {"other channels of that pair", &flat, 0, kAdjustBoth, 1, true},
      {"side 3", &pair, 0, 3, 0, false},
      {"B starts on A's last row", &pair, 79, kAdjustBoth, 0, false},
      {"B ends on A's first row", &pair, -79, kAdjustBoth, 0, false},
      {"B ends on A's second row", &pair, -78, kAdjustBoth, 0, true},
  };
  for (const Case& c : cases) {
    const BalanceRegion r = OverlapRegion(*c.images->a, *c.images->b, c.dy, 40);
    // Started at 1 so a failed estimate is seen to set gainA to 0.
    ChannelBalance balance{1, 1, 1, 1};
    const bool measured =
        EstimateBalance(&balance, c.images->a.get(), c.images->b.get(), r.x0, r.y0, r.x1, r.y1,
                        &r.placement, 10.0, c.side, c.channel);
    EXPECT_EQ(measured, c.measured) << c.name;
    if (!measured) {
      EXPECT_EQ(balance.gainA, 0) << c.name;
    }
  }
}

// What the compositor does with each balanceMode and adjustSide: which tables
// the spans of A and of B go through.
enum class Tone { Raw, OwnChannel, Red, Green, Blue };

struct UseCase {
  const char* name;
  int balanceMode;
  int side;
  int constantChannel;  // a flat channel of A, or -1
  Tone a;
  Tone b;
};

void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

class CompositorBalanceTest : public ::testing::TestWithParam<UseCase> {};

// Each case composites a toned pair and checks sampled output pixels against the tables the test
// builds for itself, one per image and channel.
TEST_P(CompositorBalanceTest, SpansGoThroughTheTablesTheModeAsksFor) {
  const UseCase& c = GetParam();
  TonedPair pair = MakeTonedPair(0.6, 30, c.constantChannel);
  Output out;
  ASSERT_EQ(CompositePair(&out.image, pair.a.get(), pair.b.get(), 0, 40, 12, kExtentUnion, c.side,
                          c.balanceMode, nullptr, 10),
            kStitchOk);

  // The curves each channel would get, measured as the compositor measures.
  const BalanceRegion r = OverlapRegion(*pair.a, *pair.b, 0, 40);
  // The first index is the image (0 for A, 1 for B), the second the channel whose statistics built
  // the table.
  unsigned char tables[2][3][256];
  for (int channel = 0; channel < 3; ++channel) {
    ChannelBalance balance;
    // The result is ignored. In cases where the compositor applies no tables, these tables are
    // never read by expect, so a failed estimate does not matter there.
    EstimateBalance(&balance, pair.a.get(), pair.b.get(), r.x0, r.y0, r.x1, r.y1, &r.placement,
                    10.0, c.side, channel);
    BuildToneLut(tables[0][channel], static_cast<float>(balance.gainA),
                 static_cast<float>(balance.offsetA));
    BuildToneLut(tables[1][channel], static_cast<float>(balance.gainB),
                 static_cast<float>(balance.offsetB));
  }
  // Raw means the byte is unchanged. OwnChannel sends each byte through its own channel's table.
  // Red, Green and Blue send all three bytes through that one channel's table.
  auto expect = [&](Tone tone, int image, unsigned char v, int k) -> int {
    switch (tone) {
      case Tone::Raw:
        return v;
      case Tone::OwnChannel:
        return tables[image][k][v];
      case Tone::Red:
        return tables[image][0][v];
      case Tone::Green:
        return tables[image][1][v];
      case Tone::Blue:
        return tables[image][2][v];
    }
    // Not reached for any Tone; -1 can never equal a byte, so reaching it would fail the check.
    return -1;
  };
  int changed = 0;
  for (int y = 0; y < 80; y += 7) {
    for (int x = 0; x < 160; x += 3) {
      // With overlap 40 and band 12, the band takes columns 74-85, where the output is a blend and
      // matches neither source.
      if (x >= 74 && x < 86) continue;  // the band
      const bool fromA = x < 74;
      // Output columns from 86 show B, whose column is x - 60 at dx 60.
      const unsigned char* source = fromA ? pair.a.At(x, y) : pair.b.At(x - 60, y);
      for (int k = 0; k < 3; ++k) {
        const int expected = expect(fromA ? c.a : c.b, fromA ? 0 : 1, source[k], k);
        ASSERT_EQ(out.At(x, y)[k], expected) << "column " << x << " row " << y << " byte " << k;
        changed += expected != source[k];
      }
    }
  }
  // A case that expects tables must have tables that change something.
  EXPECT_EQ(changed > 0, c.a != Tone::Raw || c.b != Tone::Raw);
}

// Modes 0, 1 and 2 send every byte through one channel's curve, and 3 uses each channel's own
// curve. Modes 4, 9 and -1 apply nothing, and side 3 measures nothing, so both images stay raw.
INSTANTIATE_TEST_SUITE_P(
    Modes, CompositorBalanceTest,
    ::testing::Values(
        UseCase{"EveryChannelBothSides", 3, kAdjustBoth, -1, Tone::OwnChannel, Tone::OwnChannel},
        UseCase{"EveryChannelRightOnly", 3, kAdjustRight, -1, Tone::Raw, Tone::OwnChannel},
        UseCase{"EveryChannelLeftOnly", 3, kAdjustLeft, -1, Tone::OwnChannel, Tone::Raw},
        UseCase{"RedCurveForAllBytes", 0, kAdjustBoth, -1, Tone::Red, Tone::Red},
        UseCase{"GreenCurveForAllBytes", 1, kAdjustBoth, -1, Tone::Green, Tone::Green},
        UseCase{"BlueCurveRightOnly", 2, kAdjustRight, -1, Tone::Raw, Tone::Blue},
        UseCase{"ModeFourIsOff", 4, kAdjustBoth, -1, Tone::Raw, Tone::Raw},
        UseCase{"ModeNineIsOff", 9, kAdjustBoth, -1, Tone::Raw, Tone::Raw},
        UseCase{"NegativeModeIsOff", -1, kAdjustBoth, -1, Tone::Raw, Tone::Raw},
        UseCase{"SideThreeMeasuresNothing", 3, 3, -1, Tone::Raw, Tone::Raw},
        // A flat channel switches the whole per-channel balance off ...
        UseCase{"FlatBlueTurnsEveryChannelOff", 3, kAdjustBoth, 2, Tone::Raw, Tone::Raw},
        // ... but only matters to a single-channel balance on that channel.
        UseCase{"FlatBlueLeavesGreenBalanced", 1, kAdjustBoth, 2, Tone::Green, Tone::Green},
        UseCase{"FlatBlueTurnsBlueOff", 2, kAdjustBoth, 2, Tone::Raw, Tone::Raw}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CompositorBalanceTest, RowsAnImageLacksShowItsTablesEntryForBlack) {
  // B brighter in contrast than A: with B moved onto A, B's offset is
  // positive, so B's black becomes grey.
  OwnedImage picture = MakeTexture(160, 90, 22);
  // B is cut five rows lower than A, so dy 5 and the union extent give 85 output rows: B lacks
  // rows 0-4 and A lacks rows 80-84.
  OwnedImage a = Crop(picture, 0, 0, 100, 80);
  OwnedImage b = Crop(picture, 60, 5, 100, 80);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 100; ++x) {
      for (int k = 0; k < 3; ++k) a.At(x, y)[k] = static_cast<unsigned char>(a.At(x, y)[k] / 2 + 100);
    }
  }
  Output out;
  // Only B is adjusted here, which is why A's columns stay as they were even on rows where B has
  // none.
  ASSERT_EQ(CompositePair(&out.image, a.get(), b.get(), 5, 40, 12, kExtentUnion, kAdjustRight,
                          kBalancePerChannel, nullptr, 10),
            kStitchOk);
  ASSERT_EQ(out.image.height, 85);
  const BalanceRegion r = OverlapRegion(*a, *b, 5, 40);
  for (int k = 0; k < 3; ++k) {
    ChannelBalance balance;
    ASSERT_TRUE(EstimateBalance(&balance, a.get(), b.get(), r.x0, r.y0, r.x1, r.y1, &r.placement,
                                10.0, kAdjustRight, k));
    unsigned char table[256];
    BuildToneLut(table, static_cast<float>(balance.gainB), static_cast<float>(balance.offsetB));
    // The test needs black to map clearly away from 0; otherwise an unadjusted black row would
    // pass as well.
    ASSERT_GT(table[0], 50);
    for (int y = 0; y < 5; ++y) {
      // B has no row here: its columns show its table's entry for 0 ...
      for (int x = 86; x < 160; x += 9) EXPECT_EQ(out.At(x, y)[k], table[0]) << x << "," << y;
      // ... while A, not adjusted, is as it was.
      EXPECT_EQ(out.At(10, y)[k], a.At(10, y)[k]);
    }
    // A has no rows 80 - 84 and no tables: black.
    for (int y = 80; y < 85; ++y) EXPECT_EQ(out.At(30, y)[k], 0);
  }
}

}  // namespace
