/*
 * Tests the fast compositor, CompositePair, and checks it against the plain reference,
 * CompositePairReference. Output columns come from A, then a blended band, then B, and rows follow
 * the extent mode, with black wherever an image has no row. Further tests cover the blend-weight
 * curve, the refusal of bad arguments, the failure of each allocation through a hook, and the
 * progress messages and cancelling. Randomized runs require both compositors to give identical
 * bytes and messages, and the vector kernels to match their portable versions. Allocation hooks
 * are process-wide, so AutoHook removes each one when its scope ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/blend_kernels.h"
#include "engine/compositing.h"
#include "engine/compositing_reference.h"
#include "engine/memory.h"
#include "tests/support/progress_recorder.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::MakeUniform;
using testing_images::OwnedImage;
using testing_progress::ProgressRecorder;
using testing_progress::Received;

using Output = testing_images::EngineOutput;

// Installs an allocation hook for the lifetime of the object and removes it on destruction, so a
// failing assertion cannot leave later tests with a hook. A hook that returns true makes that
// allocation fail.
class AutoHook {
 public:
  explicit AutoHook(AllocationFailureHook hook) { SetAllocationFailureHook(std::move(hook)); }
  ~AutoHook() { SetAllocationFailureHook(nullptr); }
};

using CompositeFunction = int (*)(RgbImage*, const RgbImage*, const RgbImage*, int, int, int, int,
                                  int, int, HWND, int);

// Plain compositions: union extent, no balancing, no progress window.
int Compose(Output* out, const OwnedImage& a, const OwnedImage& b, int dy, int ov, int band,
            int extent = kExtentUnion) {
  // Fixes the side, turns balancing off and passes no progress window, so only layout and blending
  // matter. The last argument, 10, is the progress span.
  return CompositePair(&out->image, a.get(), b.get(), dy, ov, band, extent, kAdjustBoth,
                       kBalanceOff, nullptr, 10);
}

bool PixelEquals(const unsigned char* p, const unsigned char* q) { return std::memcmp(p, q, 3) == 0; }

bool IsBlack(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// Which source every output column shows, for one worked layout.
struct LayoutCase {
  const char* name;
  int dx;
  // A value of -1 asks for 30 percent of the overlap, rounded down: 30 * 40 / 100 = 12, and 30 *
  // 41 / 100 is 12 too.
  int band;          // -1: blendPct 30 of the overlap
  int width;         // W
  int aEnd;          // columns [0, aEnd) from A
  int bandEnd;       // band columns [aEnd, bandEnd)
  int firstBColumn;  // B's column shown at output column bandEnd
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ColumnsComeFromAThenTheBandThenB) {
  const LayoutCase& c = GetParam();
  OwnedImage a = MakeNoise(100, 80, 1);
  OwnedImage b = MakeNoise(100, 80, 2);
  const int ov = 100 - c.dx;
  // Matches the existing note on the band field: -1 asks for 30 percent of the overlap, otherwise
  // the given width is used.
  const int band = c.band >= 0 ? c.band : 30 * ov / 100;
  Output out;
  ASSERT_EQ(Compose(&out, a, b, 0, ov, band), kStitchOk);
  ASSERT_EQ(out.image.width, c.width);
  ASSERT_EQ(out.image.height, 80);
  EXPECT_EQ(out.image.byteSize, static_cast<std::uint32_t>(c.width) * 80 * 3);
  // These two checks guard the case table itself, so an inconsistent case fails here rather than
  // as a confusing pixel mismatch.
  ASSERT_EQ(c.bandEnd - c.aEnd, band);
  ASSERT_EQ(c.bandEnd - c.dx, c.firstBColumn);

  std::vector<double> w1(band), w2(band);
  MakeBlendWeights(w1.data(), w2.data(), band);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const unsigned char* got = out.At(x, y);
      if (x < c.aEnd) {
        ASSERT_TRUE(PixelEquals(got, a.At(x, y))) << "column " << x << " row " << y;
      } else if (x < c.bandEnd) {
        for (int k = 0; k < 3; ++k) {
          const double av = a.At(x, y)[k];
          const double bv = b.At(x - c.dx, y)[k];
          // The blend is av + (bv - av) * w2, cast to int, which truncates toward zero. For
          // example, 100 and 200 at w2 0.34375 give 134.375, stored as 134.
          ASSERT_EQ(got[k], static_cast<int>(av + (bv - av) * w2[x - c.aEnd]))
              << "band column " << x << " row " << y;
        }
      } else {
        ASSERT_TRUE(PixelEquals(got, b.At(x - c.dx, y))) << "column " << x << " row " << y;
      }
    }
  }
}

// The band splits the rest of the overlap into q columns of A alone and s columns of B alone. For
// dx 60, A runs to 60 + 14 = 74 and the band to 86, and 86 - 60 = 26 is B's first column shown
// alone.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, LayoutTest,
    ::testing::Values(
        // ov 40: band 12, d 28, q = s = 14.
        LayoutCase{"dx60", 60, -1, 160, 74, 86, 26},
        // ov 41: band 12, d 29, q 14, s 15.
        LayoutCase{"dx59", 59, -1, 159, 74, 86, 27},
        // No band: s = q for an even d, s = q + 1 for an odd one.
        LayoutCase{"dx60NoBand", 60, 0, 160, 80, 80, 20},
        LayoutCase{"dx59NoBand", 59, 0, 159, 80, 80, 21},
        // A band as wide as the overlap leaves no column to either side alone.
        LayoutCase{"dx60WholeOverlapBand", 60, 40, 160, 60, 100, 40}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BlendWeightsTest, AFourColumnBandBlendsOneHundredAndTwoHundredAsWorkedOut) {
  double w1[4];
  double w2[4];
  MakeBlendWeights(w1, w2, 4);
  // These are the weights of the curve tested below at t = 0, 0.25, 0.5 and 0.75. For example, at
  // t = 0.25, 1 - 9/16 + 14/64 = 0.65625 is w1, so w2 is 0.34375.
  const double expected[4] = {0, 0.34375, 0.5, 0.65625};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w2[i], expected[i]) << i;
    EXPECT_EQ(w1[i], 1 - expected[i]) << i;
  }

  // wA = wB = 20, ov 10, band 4: d 6, q = s = 3, the band on columns 13-16.
  OwnedImage a = MakeUniform(20, 3, 100);
  // A uniform 100 and a uniform 200 make each band column show its weight directly. Column 14 is
  // 100 + 100 * 0.34375 = 134.375, stored as 134, and column 16 is 165.625, stored as 165.
  OwnedImage b = MakeUniform(20, 3, 200);
  Output out;
  ASSERT_EQ(Compose(&out, a, b, 0, 10, 4), kStitchOk);
  const int row[] = {100, 100, 134, 150, 165, 200, 200};
  for (int i = 0; i < 7; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out.At(12 + i, 1)[k], row[i]) << "column " << 12 + i;
  }
}

TEST(BlendWeightsTest, TheParameterRunsAsASumOfStepsAndTheCurveHasItsShape) {
  // For n = 10 the running sum reaches 0.7999999999999999 where 8 / 10.0 is
  // 0.8, and the weights there differ in their last bits.
  const int n = 10;
  std::vector<double> w1(n), w2(n);
  MakeBlendWeights(w1.data(), w2.data(), n);
  auto curve = [](double t) {
    // Two cubics joined at t = 0.5. The first gives 1 at t = 0, both give 0.5 at t = 0.5, and the
    // second gives 0 at t = 1.
    return t < 0.5 ? (14 * t - 9) * (t * t) + 1 : ((14 * t - 33) * t + 24) * t - 5;
  };
  double t = 0;
  int unlikeQuotient = 0;
  // t grows by adding 1/n at each step, not as i / n, and the weights must follow that running sum
  // bit for bit.
  for (int i = 0; i < n; ++i, t += 1.0 / n) {
    EXPECT_EQ(w1[i], curve(t)) << i;
    EXPECT_EQ(w2[i], 1 - w1[i]) << i;
    unlikeQuotient += w1[i] != curve(static_cast<double>(i) / n);
  }
  EXPECT_GT(unlikeQuotient, 0) << "i / n gives the same weights here; the case tells nothing";

  EXPECT_EQ(w1[0], 1.0);
  EXPECT_EQ(w1[5], 0.5);
  // Not monotonic: a dip below 0.45 before the middle, a bump above 0.55 after.
  std::vector<double> fine1(70), fine2(70);
  // With 70 columns the curve is sampled finely enough to show its dip and bump, which lie near t
  // = 0.43 and t = 0.57.
  MakeBlendWeights(fine1.data(), fine2.data(), 70);
  EXPECT_LT(*std::min_element(fine1.begin(), fine1.begin() + 35), 0.45);
  EXPECT_GT(*std::max_element(fine1.begin() + 35, fine1.end()), 0.55);
  for (double w : fine1) {
    EXPECT_GE(w, 0.0);
    EXPECT_LE(w, 1.0);
  }

  double untouched[2] = {7, 7};
  // A zero or negative count must write nothing, not even the first entry.
  MakeBlendWeights(untouched, untouched, 0);
  MakeBlendWeights(untouched, untouched, -3);
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(untouched[1], 7);
}

// Rows: which rows the output covers, and black where an image has no row.
struct ExtentCase {
  const char* name;
  int dy;
  int extent;
  int height;
  // A negative top means output row 0 lies above A, as in the union with dy -5, where B reaches 5
  // rows higher.
  int top;  // A's row shown on output row 0
};

void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

class ExtentTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(ExtentTest, RowsFollowTheExtentWithBlackWhereAnImageHasNone) {
  const ExtentCase& c = GetParam();
  OwnedImage a = MakeNoise(100, 100, 3);
  OwnedImage b = MakeNoise(100, 100, 4);
  // ov 40: A alone on columns 0-73, B alone on 86-159 (B's columns 26-99).
  Output out;
  // Union covers the rows of either image, intersection only the rows both have, and left rows
  // exactly A's rows. With dy 7 these give 107, 93 and 100 rows.
  ASSERT_EQ(Compose(&out, a, b, c.dy, 40, 12, c.extent), kStitchOk);
  ASSERT_EQ(out.image.width, 160);
  ASSERT_EQ(out.image.height, c.height);
  for (int r = 0; r < c.height; ++r) {
    const int yA = c.top + r;
    // B's row on output row r is A's row minus dy, because dy places B's row 0 on A's row dy.
    const int yB = yA - c.dy;
    const bool hasA = yA >= 0 && yA < 100;
    const bool hasB = yB >= 0 && yB < 100;
    for (int x : {0, 37, 73}) {
      EXPECT_TRUE(hasA ? PixelEquals(out.At(x, r), a.At(x, yA)) : IsBlack(out.At(x, r)))
          << "row " << r << " column " << x;
    }
    for (int x : {86, 120, 159}) {
      EXPECT_TRUE(hasB ? PixelEquals(out.At(x, r), b.At(x - 60, yB)) : IsBlack(out.At(x, r)))
          << "row " << r << " column " << x;
    }
    // The band's first column is A's alone (B's weight 0); without A it is black.
    EXPECT_TRUE(hasA ? PixelEquals(out.At(74, r), a.At(74, yA)) : IsBlack(out.At(74, r)))
        << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ExtentTest,
    ::testing::Values(ExtentCase{"dyMinus5Union", -5, kExtentUnion, 105, -5},
                      ExtentCase{"dy7Union", 7, kExtentUnion, 107, 0},
                      ExtentCase{"dy7Intersection", 7, kExtentIntersection, 93, 7},
                      ExtentCase{"dy7LeftRows", 7, kExtentLeftRows, 100, 0},
                      ExtentCase{"dyMinus5Intersection", -5, kExtentIntersection, 95, 0},
                      ExtentCase{"dyMinus5LeftRows", -5, kExtentLeftRows, 100, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CompositePairTest, RefusesBadArgumentsWithoutTouchingTheOutputOrAllocating) {
  OwnedImage a = MakeNoise(100, 80, 1);
  OwnedImage b = MakeNoise(60, 80, 2);
  OwnedImage empty;
  int allocations = 0;
  // The hook lets every allocation go ahead and only counts it. A count of zero shows each refusal
  // happens before anything is allocated.
  AutoHook hook([&](EngineBuffer, std::size_t) {
    ++allocations;
    return false;
  });
  struct Case {
    const char* name;
    const RgbImage* left;
    const RgbImage* right;
    int ov;
    int extent;
    int code;
  };
  const Case cases[] = {
      {"extent 0", a.get(), b.get(), 40, 0, kStitchUnsupportedMode},
      {"extent 4", a.get(), b.get(), 40, 4, kStitchUnsupportedMode},
      {"ov = wA", a.get(), a.get(), 100, kExtentUnion, kStitchOverlapTooWide},
      {"ov = wB", a.get(), b.get(), 60, kExtentUnion, kStitchOverlapTooWide},
      {"no right pixels", a.get(), empty.get(), 40, kExtentUnion, kStitchMissingImage},
      {"no right image", a.get(), nullptr, 40, kExtentUnion, kStitchMissingImage},
  };
  for (const Case& c : cases) {
    Output out;
    EXPECT_EQ(CompositePair(&out.image, c.left, c.right, 0, c.ov, 3, c.extent, kAdjustBoth,
                            kBalancePerChannel, nullptr, 10),
              c.code)
        << c.name;
    // Untouched means the output record keeps its initial state, so the caller has nothing to free
    // after a refusal.
    EXPECT_TRUE(out.Untouched()) << c.name;
  }
  EXPECT_EQ(allocations, 0);
}

TEST(CompositePairTest, PlacementsOutsideWhatTheSearchGivesStayInsideTheImages) {
  OwnedImage a = MakeNoise(30, 20, 5);
  OwnedImage b = MakeNoise(25, 20, 6);
  {
    // A gap of 4 columns: A, black, B, no band.
    Output out;
    // A negative overlap places B four columns past A's end, giving a width of 30 + 4 + 25 = 59
    // and no band to blend.
    ASSERT_EQ(Compose(&out, a, b, 0, -4, 3), kStitchOk);
    ASSERT_EQ(out.image.width, 59);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 59; ++x) {
        const unsigned char* expected = x < 30 ? a.At(x, y) : x >= 34 ? b.At(x - 34, y) : nullptr;
        ASSERT_TRUE(expected ? PixelEquals(out.At(x, y), expected) : IsBlack(out.At(x, y)))
            << x << "," << y;
      }
    }
  }
  {
    // No common rows under the intersection extent: an image without rows.
    Output out;
    // dy 25 starts B below A's 20 rows, so the intersection is empty. The call still succeeds,
    // with width 30 + 25 - 10 = 45 and height 0.
    ASSERT_EQ(Compose(&out, a, b, 25, 10, 3, kExtentIntersection), kStitchOk);
    EXPECT_EQ(out.image.width, 45);
    EXPECT_EQ(out.image.height, 0);
  }
  {
    // A band wider than the overlap is the whole overlap.
    Output wide;
    Output whole;
    // A band of 25 over an overlap of 10 must give exactly the bytes of a band of 10.
    ASSERT_EQ(Compose(&wide, a, b, 2, 10, 25), kStitchOk);
    ASSERT_EQ(Compose(&whole, a, b, 2, 10, 10), kStitchOk);
    ASSERT_EQ(wide.image.height, whole.image.height);
    EXPECT_EQ(std::memcmp(wide.image.pixels, whole.image.pixels,
                          static_cast<std::size_t>(whole.image.width) * whole.image.height * 3),
              0);
  }
}

// Every allocation of a composition, made to fail in turn.
class AllocationFailureTest : public ::testing::TestWithParam<CompositeFunction> {};

// A first run records the kind of every allocation without failing any. Then each allocation, by
// its index, is failed in turn.
TEST_P(AllocationFailureTest, EveryFailureGivesMinusFourAndTheOutputKeepsItsBuffer) {
  const CompositeFunction composite = GetParam();
  OwnedImage a = MakeTexture(120, 60, 7);
  // B is A's left 110 columns, so with overlap 50 and dy 3 the output is 120 + 110 - 50 = 180 wide
  // and 60 + 3 = 63 high.
  OwnedImage b = Crop(a, 0, 0, 110, 60);
  std::vector<EngineBuffer> kinds;
  {
    AutoHook hook([&](EngineBuffer kind, std::size_t) {
      kinds.push_back(kind);
      return false;
    });
    Output out;
    ASSERT_EQ(composite(&out.image, a.get(), b.get(), 3, 50, 15, kExtentUnion, kAdjustBoth,
                        kBalancePerChannel, nullptr, 10),
              kStitchOk);
  }
  ASSERT_GE(kinds.size(), 5u);  // output, two rows, two weight tables at least
  EXPECT_EQ(kinds[0], EngineBuffer::Pixels);

  for (std::size_t failing = 0; failing < kinds.size(); ++failing) {
    ProgressRecorder recorder(30);
    std::size_t count = 0;
    // Exactly one allocation fails: the one whose index equals failing. Those before it and after
    // it go through.
    AutoHook hook([&](EngineBuffer, std::size_t) { return count++ == failing; });
    Output out;
    EXPECT_EQ(composite(&out.image, a.get(), b.get(), 3, 50, 15, kExtentUnion, kAdjustBoth,
                        kBalancePerChannel, recorder.hwnd(), 10),
              kStitchOutOfMemory)
        << "allocation " << failing;
    // Failing the first allocation, the output pixels, leaves the record as it was. Any later
    // failure leaves the zeroed output in the record.
    if (failing == 0) {
      EXPECT_TRUE(out.Untouched());
    } else {
      // The zero-filled output stays with the record for the caller to free.
      ASSERT_NE(out.image.pixels, nullptr) << "allocation " << failing;
      EXPECT_EQ(out.image.width, 180);
      EXPECT_EQ(out.image.height, 63);
      const long long bytes = 180LL * 63 * 3;
      EXPECT_TRUE(std::all_of(out.image.pixels, out.image.pixels + bytes,
                              [](unsigned char v) { return v == 0; }));
    }
    // No progress message is sent on any failure, not even the first position query, so every
    // allocation in these runs comes before any message.
    EXPECT_TRUE(recorder.received().empty()) << "allocation " << failing;
  }
}

INSTANTIATE_TEST_SUITE_P(FastAndPlain, AllocationFailureTest,
                         ::testing::Values(&CompositePair, &CompositePairReference));

// The bar starts at 30 with a span of 10 over 200 rows. The positions fit 30 + 10 * done / 200 in
// integer arithmetic: 19 done rows give 30 and 20 give 31.
TEST(CompositeProgressTest, TheBarMovesBySpanOverTheRowsFromItsPosition) {
  OwnedImage a = MakeNoise(50, 200, 8);
  OwnedImage b = MakeNoise(50, 200, 9);
  ProgressRecorder recorder(30);
  Output out;
  ASSERT_EQ(CompositePair(&out.image, a.get(), b.get(), 0, 20, 6, kExtentUnion, kAdjustBoth,
                          kBalanceOff, recorder.hwnd(), 10),
            kStitchOk);
  const std::vector<Received>& got = recorder.received();
  // One position query, then a cancel question and a position for each output row.
  ASSERT_EQ(got.size(), 1u + 2u * 200u);
  EXPECT_EQ(got[0].message, WM_PROGRESS_GETPOS);
  for (int r = 0; r < 200; ++r) {
    EXPECT_EQ(got[1 + 2 * r].message, WM_PROGRESS_CHECKCANCEL);
    EXPECT_EQ(got[2 + 2 * r].message, WM_PROGRESS_SETPOS);
  }
  const std::vector<int> positions = recorder.Positions();
  EXPECT_EQ(positions[18], 30);
  EXPECT_EQ(positions[19], 31);  // after output row 19
  EXPECT_EQ(positions[199], 40);
  EXPECT_EQ(recorder.position(), 40);
}

TEST(CompositeProgressTest, CancellingLeavesTheRemainingRowsBlackAndStillSucceeds) {
  OwnedImage picture = MakeTexture(160, 90, 10);
  OwnedImage a = Crop(picture, 0, 0, 100, 90);
  OwnedImage b = Crop(picture, 60, 0, 100, 90);
  // Cancelling at question n stops before output row n - 1 is written, so that row and all below
  // it stay black. The call still returns success at full size.
  for (int cancelAt : {1, 25}) {
    for (int balanceMode : {kBalanceOff, kBalancePerChannel}) {
      ProgressRecorder recorder(0);
      recorder.CancelAtQuestion(cancelAt);
      Output out;
      ASSERT_EQ(CompositePair(&out.image, a.get(), b.get(), 0, 40, 12, kExtentUnion, kAdjustBoth,
                              balanceMode, recorder.hwnd(), 10),
                kStitchOk);
      ASSERT_EQ(out.image.width, 160);
      ASSERT_EQ(out.image.height, 90);
      // Nothing is sent after the question that was answered "cancelled".
      EXPECT_EQ(recorder.Count(WM_PROGRESS_CHECKCANCEL), cancelAt);
      EXPECT_EQ(recorder.Count(WM_PROGRESS_SETPOS), cancelAt - 1);
      EXPECT_EQ(recorder.received().back().message, WM_PROGRESS_CHECKCANCEL);
      for (int y = 0; y < 90; ++y) {
        bool rowBlack = true;
        for (int x = 0; x < 160; ++x) rowBlack = rowBlack && IsBlack(out.At(x, y));
        EXPECT_EQ(rowBlack, y >= cancelAt - 1) << "row " << y << " cancelled at " << cancelAt;
      }
    }
  }
}

// The fast compositor against the plain one, bytes and messages.
TEST(CompositeAgreementTest, FastAndPlainGiveTheSameBytesAndMessages) {
  // The random values include out-of-range inputs on purpose: negative overlaps (gaps), bands
  // below zero or wider than the overlap, dy past both heights, and side and mode values outside
  // the supported ones.
  std::mt19937 random(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  int balanced = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int wA = pick(1, 130);
    const int wB = pick(1, 130);
    const int hA = pick(1, 50);
    const int hB = pick(1, 50);
    const int minW = std::min(wA, wB);
    const int ov = pick(-6, minW - 1);
    const int band = trial % 5 == 0 ? pick(-3, std::max(ov, 0) + 4) : 30 * std::max(ov, 0) / 100;
    const int dy = pick(-hB - 2, hA + 2);
    const int extent = pick(1, 3);
    const int adjust = pick(-1, 3);
    const int balanceMode = pick(-1, 5);
    // B is cut from A's picture where it overlaps and toned differently per
    // channel, so that the balance has something to even out.
    OwnedImage picture = MakeTexture(wA + wB + 8, hA + hB + 8, static_cast<std::uint32_t>(trial));
    // In two trials of three, B is cut from A's picture at A's dx and toned per channel. In the
    // rest B is unrelated noise.
    OwnedImage a = Crop(picture, 0, 0, wA, hA);
    OwnedImage b = MakeNoise(wB, hB, static_cast<std::uint32_t>(trial + 1000));
    if (trial % 3 != 0) {
      b = Crop(picture, std::max(wA - ov, 0), 0, wB, hB);
      const double gain[3] = {0.7, 1.2, 0.9};
      for (int y = 0; y < hB; ++y) {
        for (int x = 0; x < wB; ++x) {
          for (int k = 0; k < 3; ++k) {
            // Each channel gets its own gain plus 10, clamped at 255, so every balance mode has a
            // different curve to find.
            const int v = static_cast<int>(b.At(x, y)[k] * gain[k]) + 10;
            b.At(x, y)[k] = static_cast<unsigned char>(std::min(v, 255));
          }
        }
      }
    }
    // Every seventh trial cancels at a random question, which checks that both compositors stop at
    // the same row and send the same messages.
    const int cancelAt = trial % 7 == 0 ? pick(1, 40) : 0;

    ProgressRecorder fastRecorder(5);
    ProgressRecorder plainRecorder(5);
    fastRecorder.CancelAtQuestion(cancelAt);
    plainRecorder.CancelAtQuestion(cancelAt);
    Output fast;
    Output plain;
    const int fastCode = CompositePair(&fast.image, a.get(), b.get(), dy, ov, band, extent, adjust,
                                       balanceMode, fastRecorder.hwnd(), 10);
    const int plainCode = CompositePairReference(&plain.image, a.get(), b.get(), dy, ov, band,
                                                 extent, adjust, balanceMode,
                                                 plainRecorder.hwnd(), 10);
    ASSERT_EQ(fastCode, plainCode) << "trial " << trial;
    ASSERT_EQ(fast.image.width, plain.image.width) << "trial " << trial;
    ASSERT_EQ(fast.image.height, plain.image.height) << "trial " << trial;
    ASSERT_EQ(std::memcmp(fast.image.pixels, plain.image.pixels,
                          static_cast<std::size_t>(fast.image.width) * fast.image.height * 3),
              0)
        << "trial " << trial << ": " << wA << "x" << hA << " + " << wB << "x" << hB << " ov "
        << ov << " band " << band << " dy " << dy << " extent " << extent << " adjust " << adjust
        << " balance " << balanceMode;
    // Positions and message counts must match too, not only the bytes.
    ASSERT_EQ(fastRecorder.Positions(), plainRecorder.Positions()) << "trial " << trial;
    ASSERT_EQ(fastRecorder.received().size(), plainRecorder.received().size())
        << "trial " << trial;
    // Count the balanced compositions that differ from the unbalanced one, to
    // be sure the comparison covered the tables.
    if (balanceMode >= 0 && balanceMode < kBalanceOff && cancelAt == 0 && adjust >= 0 &&
        adjust <= 2) {
      // Composed without balance, as the baseline: a difference from it shows the tables actually
      // changed this output.
      Output unbalanced;
      CompositePairReference(&unbalanced.image, a.get(), b.get(), dy, ov, band, extent, adjust,
                             kBalanceOff, nullptr, 10);
      const std::size_t bytes = static_cast<std::size_t>(fast.image.width) * fast.image.height * 3;
      if (bytes > 0 && std::memcmp(unbalanced.image.pixels, fast.image.pixels, bytes) != 0) {
        ++balanced;
      }
    }
  }
  // Requires more than 40 trials where balancing changed the bytes, so the agreement above covered
  // the table path.
  EXPECT_GT(balanced, 40);
}

TEST(CompositeAgreementTest, ALargeBalancedPairAgreesToo) {
  OwnedImage picture = MakeTexture(1100, 700, 31);
  OwnedImage a = Crop(picture, 0, 10, 640, 480);
  // B starts 400 columns and 10 rows up from A in the picture, matching dy -10 and overlap 640 -
  // 400 = 240. The union is then 1100 wide and 500 high.
  OwnedImage b = Crop(picture, 400, 0, 700, 500);
  for (unsigned char* p = b.get()->pixels; p < b.get()->pixels + b.get()->byteSize; ++p) {
    *p = static_cast<unsigned char>(*p * 3 / 4 + 20);
  }
  for (int balanceMode : {0, 2, kBalancePerChannel}) {
    for (int adjust : {kAdjustBoth, kAdjustRight, kAdjustLeft}) {
      Output fast;
      Output plain;
      ASSERT_EQ(CompositePair(&fast.image, a.get(), b.get(), -10, 240, 72, kExtentUnion, adjust,
                              balanceMode, nullptr, 10),
                kStitchOk);
      ASSERT_EQ(CompositePairReference(&plain.image, a.get(), b.get(), -10, 240, 72, kExtentUnion,
                                       adjust, balanceMode, nullptr, 10),
                kStitchOk);
      ASSERT_EQ(fast.image.height, 500);
      EXPECT_EQ(std::memcmp(fast.image.pixels, plain.image.pixels, 1100u * 500u * 3u), 0)
          << "balance " << balanceMode << " adjust " << adjust;
    }
  }
}

TEST(BlendKernelsTest, DispatchedKernelsMatchThePortableOnes) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char tables[3][256];
  for (auto& table : tables) {
    for (unsigned char& v : table) v = static_cast<unsigned char>(byte(random));
  }
  // Pixel counts run from zero to several hundred. Offsets 0-2 shift the start address off any
  // alignment. Both outputs start filled with 1, so a stray write outside the range would show in
  // the whole-vector compare.
  for (int pixels : {0, 1, 5, 21, 22, 64, 65, 200, 1001}) {
    for (int offset : {0, 1, 2}) {
      std::vector<unsigned char> src(static_cast<std::size_t>(pixels) * 3 + offset);
      for (unsigned char& v : src) v = static_cast<unsigned char>(byte(random));
      std::vector<unsigned char> fast(src.size(), 1), portable(src.size(), 1);
      MapPixels(fast.data() + offset, src.data() + offset, pixels, tables[0], tables[1], tables[2]);
      MapPixelsPortable(portable.data() + offset, src.data() + offset, pixels, tables[0], tables[1],
                        tables[2]);
      ASSERT_EQ(fast, portable) << pixels << " pixels";
      MapPixels(fast.data() + offset, src.data() + offset, pixels, tables[1], tables[1], tables[1]);
      MapPixelsPortable(portable.data() + offset, src.data() + offset, pixels, tables[1], tables[1],
                        tables[1]);
      ASSERT_EQ(fast, portable) << pixels << " pixels, one table";
      // In place.
      std::vector<unsigned char> inPlace = src;
      MapPixels(inPlace.data() + offset, inPlace.data() + offset, pixels, tables[0], tables[1],
                tables[2]);
      MapPixelsPortable(src.data() + offset, src.data() + offset, pixels, tables[0], tables[1],
                        tables[2]);
      ASSERT_EQ(inPlace, src) << pixels << " pixels in place";
    }
  }

  for (int n : {0, 1, 3, 4, 7, 36, 2161}) {
    std::vector<unsigned char> a(n), b(n), fast(n), portable(n);
    std::vector<double> weights(n);
    // Only the second weight table is kept; the first goes to a temporary vector that is
    // discarded.
    MakeBlendWeights(std::vector<double>(n).data(), weights.data(), n);
    for (int k = 0; k < n; ++k) {
      a[k] = static_cast<unsigned char>(byte(random));
      // Every fifth B byte is one more than A's (255 wraps to 0 through the cast), so small
      // differences are tested alongside random ones.
      b[k] = static_cast<unsigned char>(k % 5 == 0 ? a[k] + 1 : byte(random));
    }
    BlendBytes(fast.data(), a.data(), b.data(), weights.data(), n);
    BlendBytesPortable(portable.data(), a.data(), b.data(), weights.data(), n);
    ASSERT_EQ(fast, portable) << n;
  }
}

}  // namespace
