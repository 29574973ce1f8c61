/*
 * Tests the cylinder projection: the angle of view from a lens or a model name, the projected
 * width, and the two warps to and from a cylinder. The fast warps, and every kernel variant this
 * processor supports, are held to the reference warps byte for byte, return code included. On
 * progress they must send the same stream of recorded messages, also when a cancellation arrives
 * mid-way. Failure cases check that kWarpFailed leaves the output as it was, or with sizes but no
 * pixels when only pixel memory is refused. The in-place forms are checked to swap in the warped
 * image, or keep the old one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/projection.h"
#include "engine/projection_kernels.h"
#include "engine/projection_reference.h"
#include "tests/support/progress_recorder.h"
#include "tests/support/test_images.h"

namespace testing_progress {

// Only the message and its wParam take part, so vectors of received messages compare on those two;
// PrintTo lets a mismatch show them as pairs.
bool operator==(const Received& a, const Received& b) {
  return a.message == b.message && a.wParam == b.wParam;
}

void PrintTo(const Received& r, std::ostream* os) {
  *os << "{" << r.message << ", " << r.wParam << "}";
}

}  // namespace testing_progress

// Variants print by name in test output.
static void PrintTo(KernelVariant variant, std::ostream* os) { *os << KernelVariantName(variant); }

namespace {

using testing_images::MakeNoise;
using testing_images::MakeTexture;
using testing_images::OwnedImage;
using testing_progress::ProgressRecorder;
using testing_progress::Received;

// NaN and infinity are fed in as focal length, diagonal and angle to check that they are refused
// or ignored.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

using Warp = int (*)(RgbImage*, const RgbImage*, float, HWND, int);

// Installs an allocation failure hook for its own lifetime and clears it in the destructor, so an
// ASSERT that leaves a test early still gives later tests ordinary allocation.
class AutoHook {
 public:
  explicit AutoHook(AllocationFailureHook hook) { SetAllocationFailureHook(std::move(hook)); }
  ~AutoHook() { SetAllocationFailureHook(nullptr); }
};

// Byte `channel` of pixel (x, y).
int At(const RgbImage& image, int x, int y, int channel) {
  // Rows are packed width × 3 bytes with no padding; the index is built in long long so y × width
  // cannot overflow int.
  return image.pixels[(static_cast<long long>(y) * image.width + x) * 3 + channel];
}

// ---- Angle of view ---------------------------------------------------------

struct AngleCase {
  const char* name;
  int width;
  int height;
  // 0 or NaN here or in diagonal means no lens figure, and the model name is used instead, as the
  // NoFocal and NaN cases show.
  float focal;
  float diagonal;
  // Matched exactly: a lower-case name, a trailing space or a prefix gives no angle, as do an
  // empty or a null name.
  const char* model;
  // Expected angle in degrees; 0 means no angle could be found.
  double expected;
};

void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class AngleOfViewTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleOfViewTest, GivesTheFullHorizontalAngle) {
  const AngleCase& c = GetParam();
  const float angle = ComputeAngleOfView(c.width, c.height, c.focal, c.diagonal, c.model);
  // The tolerance covers float rounding; an expected 0 must come out exactly 0, not merely within
  // 5e-5 of it.
  EXPECT_NEAR(angle, c.expected, 5e-5);
  if (c.expected == 0) {
    EXPECT_EQ(angle, 0.0f);
  }
}

// With focal 7 and diagonal 11 both given, the lens wins over any model: 64.3046 degrees is
// 2·atan(4.4/7), 4.4 being half of the 8.8 width that a diagonal of 11 gives a 4:3 frame (11 ×
// 1600 / 2000).
INSTANTIATE_TEST_SUITE_P(
    Cases, AngleOfViewTest,
    ::testing::Values(AngleCase{"ModelA", 1600, 1200, 0, 0, "TQ7A", 51.0648},
                      AngleCase{"ModelB", 1600, 1200, 0, 0, "TQ7B", 51.0648},
                      AngleCase{"ModelC", 1600, 1200, 0, 0, "TQ7C", 51.1477},
                      AngleCase{"ModelAUpright", 1200, 1600, 0, 0, "TQ7A", 39.4204},
                      AngleCase{"Lens", 1600, 1200, 7, 11, "", 64.3046},
                      AngleCase{"LensBeatsModel", 1600, 1200, 7, 11, "TQ7C", 64.3046},
                      AngleCase{"NoFocalUsesModel", 1600, 1200, 0, 11, "TQ7A", 51.0648},
                      AngleCase{"NoDiagonalUsesModel", 1600, 1200, 7, 0, "TQ7C", 51.1477},
                      AngleCase{"NaNFocalUsesModel", 1600, 1200, kNaN, 11, "TQ7C", 51.1477},
                      AngleCase{"NaNDiagonalUsesModel", 1600, 1200, 7, kNaN, "TQ7A", 51.0648},
                      AngleCase{"LowerCaseModel", 1600, 1200, 0, 0, "tq7a", 0},
                      AngleCase{"EmptyModel", 1600, 1200, 0, 0, "", 0},
                      AngleCase{"NullModel", 1600, 1200, 0, 0, nullptr, 0},
                      AngleCase{"ModelWithSuffix", 1600, 1200, 0, 0, "TQ7A ", 0},
                      AngleCase{"ModelPrefix", 1600, 1200, 0, 0, "TQ7", 0},
                      AngleCase{"NoWidth", 0, 1200, 7, 11, "TQ7A", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Both names must give identical float bits, which EXPECT_EQ checks where EXPECT_NEAR would not.
TEST(AngleOfViewTest, SameModelLensGivesTheSameBits) {
  EXPECT_EQ(ComputeAngleOfView(1600, 1200, 0, 0, "TQ7A"),
            ComputeAngleOfView(1600, 1200, 0, 0, "TQ7B"));
}

// ---- Projected width -------------------------------------------------------

TEST(CylinderWidthTest, IsTwiceTheWholePixelsOfHalfTheArc) {
  struct Case {
    std::uint32_t width;
    float angle;
    int expected;
  };
  // Width 1600 at 50 degrees: the radius is 800 / tan 25° ≈ 1715.6, half the arc is 1715.6 ×
  // 0.4363 ≈ 748.6, whose whole pixels are 748, doubled to 1496; 640 at 60 and 1000 at 90 give
  // halves of 290 and 392 the same way.
  const Case cases[] = {
      {1600, 50, 1496},
      {640, 60, 580},
      {1000, 90, 784},
      // No cylinder: no width, instead of an undefined conversion.
      {1600, 0, 0},
      {1600, kNaN, 0},
      {1600, kInfinity, 0},
      {0, 50, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CylinderWidth(c.width, c.angle), c.expected) << c.width << " at " << c.angle;
  }
}

// ---- The warps: geometry ---------------------------------------------------

TEST(WarpToCylinderTest, CentreColumnRepeatsTheSourceCentreColumn) {
  const OwnedImage source = MakeNoise(1600, 1200, 3);
  OwnedImage out;
  // A warp returns the output height on success and kWarpFailed otherwise.
  ASSERT_EQ(WarpToCylinder(out.get(), source.get(), 50, nullptr, 10), 1200);
  EXPECT_EQ(out->width, 1496);
  EXPECT_EQ(out->height, 1200);
  EXPECT_EQ(out->byteSize, 1496u * 1200 * 3);
  // With xs = 52, output column 748 lies at angle 0 and samples column 800
  // exactly; the last row reads the edge cell, which starts one row up.
  for (int v = 0; v < 1200; ++v) {
    const int sourceRow = v == 1199 ? 1198 : v;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(At(*out, 748, v, k), At(*source, 800, sourceRow, k)) << "row " << v;
    }
  }
}

TEST(WarpToCylinderTest, OuterColumnsReachFurtherUpAndDown) {
  // Horizontal stripes of 20 rows: the centre column crosses the 15 stripes
  // once each; an outer column samples rows further apart (division by
  // cos theta), so it crosses more stripes, and near its ends it repeats the
  // source's top and bottom rows.
  OwnedImage source(400, 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) std::memset(source.At(x, y), (y / 20) % 2 ? 200 : 0, 3);
  }
  OwnedImage out;
  ASSERT_EQ(WarpToCylinder(out.get(), source.get(), 80, nullptr, 10), 300);
  auto edges = [&](int column) {
    int changes = 0;
    // Counts rows whose red byte differs from the row above, that is the stripe boundaries the
    // column crosses.
    for (int v = 1; v < 300; ++v) changes += At(*out, column, v, 0) != At(*out, column, v - 1, 0);
    return changes;
  };
  // 15 stripes of 20 rows meet at 14 boundaries, each crossed once at the centre.
  EXPECT_EQ(edges(out->width / 2), 14);
  EXPECT_GT(edges(0), 14);
  EXPECT_GT(edges(out->width - 1), 14);
  // Equal neighbours at the ends of column 0 show that repeat: rows 0 and 1, and rows 298 and 299.
  EXPECT_EQ(At(*out, 0, 0, 0), At(*out, 0, 1, 0));
  EXPECT_EQ(At(*out, 0, 299, 0), At(*out, 0, 298, 0));
}

TEST(WarpFromCylinderTest, KeepsTheSizeAndTheCentreColumn) {
  const OwnedImage source = MakeNoise(1600, 1200, 4);
  OwnedImage out;
  // Unwarping keeps the source width, so column 800 stays the centre and, as in the forward warp,
  // repeats the source column with the last row read from 1198.
  ASSERT_EQ(WarpFromCylinder(out.get(), source.get(), 50, nullptr, 10), 1200);
  EXPECT_EQ(out->width, 1600);
  EXPECT_EQ(out->height, 1200);
  EXPECT_EQ(out->byteSize, 1600u * 1200 * 3);
  for (int v = 0; v < 1200; ++v) {
    const int sourceRow = v == 1199 ? 1198 : v;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(At(*out, 800, v, k), At(*source, 800, sourceRow, k)) << "row " << v;
    }
  }
}

TEST(WarpTest, RefusesWhatGivesNoCylinderAndLeavesOutUntouched) {
  const OwnedImage source = MakeNoise(40, 30, 5);
  const OwnedImage thin = MakeNoise(1, 30, 5);
  const OwnedImage flat = MakeNoise(40, 1, 5);
  // Has a size but no pixel buffer, which the warps must refuse like a source of one row or one
  // column.
  RgbImage empty;
  empty.width = 40;
  empty.height = 30;
  struct Case {
    const char* name;
    const RgbImage* source;
    float angle;
  };
  const Case cases[] = {
      {"zero angle", source.get(), 0},
      {"negative angle", source.get(), -10},
      {"NaN angle", source.get(), kNaN},
      {"infinite angle", source.get(), kInfinity},
      // Half of it is 0 as a float.
      {"smallest angle", source.get(), std::numeric_limits<float>::denorm_min()},
      // The radius overflows a float.
      {"tiny angle", source.get(), 1e-40f},
      {"no pixels", &empty, 50},
      {"one column", thin.get(), 50},
      {"one row", flat.get(), 50},
  };
  for (Warp warp :
       {WarpToCylinder, WarpFromCylinder, WarpToCylinderReference, WarpFromCylinderReference}) {
    for (const Case& c : cases) {
      RgbImage out;
      // Width 7 is a marker: a refused warp must not touch the output at all, nor give it pixels.
      out.width = 7;
      EXPECT_EQ(warp(&out, c.source, c.angle, nullptr, 10), kWarpFailed) << c.name;
      EXPECT_EQ(out.width, 7) << c.name;
      EXPECT_EQ(out.pixels, nullptr) << c.name;
    }
    // A null output or a null source is refused by all four warps too.
    EXPECT_EQ(warp(nullptr, source.get(), 50, nullptr, 10), kWarpFailed);
    RgbImage out;
    EXPECT_EQ(warp(&out, nullptr, 50, nullptr, 10), kWarpFailed);
  }
}

TEST(WarpTest, WithoutMemoryWritesTheSizesButNoPixels) {
  const OwnedImage source = MakeNoise(100, 80, 6);
  // The hook returns true for pixel buffers only, so each pixel allocation is refused while the
  // others go ahead.
  AutoHook hook([](EngineBuffer kind, std::size_t) { return kind == EngineBuffer::Pixels; });
  RgbImage to;
  EXPECT_EQ(WarpToCylinder(&to, source.get(), 50, nullptr, 10), kWarpFailed);
  // Sizes are still written: width from CylinderWidth, byteSize as width × height × 3, with pixels
  // left null.
  EXPECT_EQ(to.width, CylinderWidth(100, 50));
  EXPECT_EQ(to.height, 80);
  EXPECT_EQ(to.byteSize, static_cast<std::uint32_t>(to.width) * 80 * 3);
  EXPECT_EQ(to.pixels, nullptr);
  RgbImage from;
  EXPECT_EQ(WarpFromCylinder(&from, source.get(), 50, nullptr, 10), kWarpFailed);
  EXPECT_EQ(from.width, 100);
  EXPECT_EQ(from.height, 80);
  EXPECT_EQ(from.pixels, nullptr);
}

// ---- The warps: identical to the column order ------------------------------

// Every variant of the warp family, each skipped visibly where this
// processor cannot run it.
class WarpKernelTest : public ::testing::TestWithParam<KernelVariant> {
 protected:
  void SetUp() override {
    if (!KernelVariantSupported(GetParam())) {
      GTEST_SKIP() << KernelVariantName(GetParam()) << " is not supported by this processor";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, WarpKernelTest, ::testing::ValuesIn(kWarpVariants),
                         [](const auto& p) { return std::string(KernelVariantName(p.param)); });

::testing::AssertionResult SameImage(const RgbImage& a, const RgbImage& b) {
  // Sizes are checked first so the byte loop stays inside both buffers.
  if (a.width != b.width || a.height != b.height || a.byteSize != b.byteSize) {
    return ::testing::AssertionFailure()
           << a.width << "x" << a.height << " against " << b.width << "x" << b.height;
  }
  for (std::uint32_t k = 0; k < a.byteSize; ++k) {
    if (a.pixels[k] != b.pixels[k]) {
      // The first differing byte is reported by pixel: byte 3005 of a 1000-wide image is byte 2 of
      // pixel 1001, at (1, 1).
      const std::uint32_t pixel = k / 3;
      return ::testing::AssertionFailure()
             << "byte " << k % 3 << " of pixel (" << pixel % a.width << ", " << pixel / a.width
             << "): " << int{a.pixels[k]} << " against " << int{b.pixels[k]};
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_P(WarpKernelTest, GivesTheBytesOfTheColumnOrder) {
  struct Size {
    int width;
    int height;
  };
  // Tiny images, sizes that leave partial vectors and partial blocks, very
  // wide and very tall ones.
  const Size sizes[] = {{2, 2}, {3, 5}, {7, 3}, {64, 48}, {257, 131}, {901, 17}, {6, 700}};
  // Ordinary angles, tiny and huge ones, beyond half a turn (where the focal
  // length is negative) and beyond a full turn: the clamps at every edge and
  // the extrapolation just before the first cell all occur.
  const float angles[] = {50, 0.5f, 1e-20f, 30, 90, 120, 179, 180, 250, 359, 1000, 3e30f};
  // Index 0 is the forward warp and 1 the inverse, in this array and in plain below alike.
  const decltype(&WarpToCylinderWith) warps[] = {WarpToCylinderWith, WarpFromCylinderWith};
  const Warp plain[] = {WarpToCylinderReference, WarpFromCylinderReference};

  // Each size gets its own noise seed.
  std::uint32_t seed = 1;
  for (const Size& size : sizes) {
    const OwnedImage source = MakeNoise(size.width, size.height, seed++);
    for (float angle : angles) {
      for (int direction = 0; direction < 2; ++direction) {
        OwnedImage expected;
        OwnedImage actual;
        const int expectedCode = plain[direction](expected.get(), source.get(), angle, nullptr, 10);
        // Return codes must agree as well, so a variant fails exactly where the column order fails
        // and otherwise returns the same height.
        const int actualCode =
            warps[direction](GetParam(), actual.get(), source.get(), angle, nullptr, 10);
        ASSERT_EQ(actualCode, expectedCode);
        ASSERT_TRUE(SameImage(*actual, *expected))
            << (direction == 0 ? "to" : "from") << " cylinder, " << size.width << "x" << size.height
            << " at " << angle;
      }
    }
  }
}

TEST_P(WarpKernelTest, GivesTheBytesOfTheColumnOrderOnAPhotographSizedPicture) {
  // A textured picture of photograph size at 63.5 degrees; only the images are compared here, not
  // the return codes.
  const OwnedImage source = MakeTexture(1600, 1200, 9);
  for (int direction = 0; direction < 2; ++direction) {
    OwnedImage expected;
    OwnedImage actual;
    if (direction == 0) {
      WarpToCylinderReference(expected.get(), source.get(), 63.5f, nullptr, 10);
      WarpToCylinderWith(GetParam(), actual.get(), source.get(), 63.5f, nullptr, 10);
    } else {
      WarpFromCylinderReference(expected.get(), source.get(), 63.5f, nullptr, 10);
      WarpFromCylinderWith(GetParam(), actual.get(), source.get(), 63.5f, nullptr, 10);
    }
    EXPECT_TRUE(SameImage(*actual, *expected)) << direction;
  }
}

// ---- Progress and cancellation ---------------------------------------------

std::vector<Received> Messages(Warp warp, const OwnedImage& source, int start, int cancelAt,
                               OwnedImage* out, int* code) {
  // A cancelAt of 0 leaves the recorder never cancelling; the warp always uses angle 50 and span
  // 10.
  ProgressRecorder progress(start);
  if (cancelAt > 0) progress.CancelAtQuestion(cancelAt);
  *code = warp(out->get(), source.get(), 50, progress.hwnd(), 10);
  return progress.received();
}

TEST(WarpProgressTest, MovesTheBarBySpanOverTheColumns) {
  // 700 columns: several blocks of the fast warps.
  const OwnedImage source = MakeNoise(700, 9, 12);
  for (Warp warp : {WarpToCylinder, WarpFromCylinder}) {
    ProgressRecorder progress(40);
    OwnedImage out;
    // 9 is the source height, the success code.
    ASSERT_EQ(warp(out.get(), source.get(), 50, progress.hwnd(), 10), 9);
    const int columns = out->width;
    const std::vector<Received>& received = progress.received();
    // One position query, then a cancellation question and a position for each output column.
    ASSERT_EQ(received.size(), 1u + 2u * columns);
    EXPECT_EQ(received[0].message, WM_PROGRESS_GETPOS);
    for (int u = 0; u < columns; ++u) {
      EXPECT_EQ(received[1 + 2 * u].message, WM_PROGRESS_CHECKCANCEL);
      EXPECT_EQ(received[2 + 2 * u].message, WM_PROGRESS_SETPOS);
      // Truncated like ProgressSteps: the bar stays at 40 until (u + 1) × 10 reaches the column
      // count, and only the last column sets 50.
      EXPECT_EQ(received[2 + 2 * u].wParam, 40 + (u + 1) * 10 / columns);
    }
    EXPECT_EQ(progress.position(), 50);
  }
}

TEST(WarpProgressTest, ACancellationStopsTheBarAndKeepsTheColumnsDone) {
  const OwnedImage source = MakeNoise(700, 9, 13);
  const Warp pairs[][2] = {{WarpToCylinder, WarpToCylinderReference},
                           {WarpFromCylinder, WarpFromCylinderReference}};
  // Questions counted from 1: the first column, inside the first block,
  // either side of a block boundary, the last column.
  for (int question : {1, 2, 100, 256, 257, 258, 640}) {
    for (const auto& pair : pairs) {
      OwnedImage fast;
      OwnedImage plain;
      int fastCode = 0;
      int plainCode = 0;
      const std::vector<Received> fastMessages =
          Messages(pair[0], source, 40, question, &fast, &fastCode);
      const std::vector<Received> plainMessages =
          Messages(pair[1], source, 40, question, &plain, &plainCode);
      // A cancelled warp still returns the height, not kWarpFailed.
      EXPECT_EQ(fastCode, 9);
      EXPECT_EQ(plainCode, 9);
      ASSERT_EQ(fastMessages, plainMessages) << "question " << question;
      // The last message is the cancelled question; the bar stays where the
      // column before left it.
      const int u = question - 1;
      // u complete question-and-position pairs follow the query, then the refused question.
      ASSERT_EQ(fastMessages.size(), 1u + 2u * u + 1u);
      EXPECT_EQ(fastMessages.back().message, WM_PROGRESS_CHECKCANCEL);
      long long position = 40;
      for (const Received& r : fastMessages) {
        if (r.message == WM_PROGRESS_SETPOS) position = r.wParam;
      }
      // The last position sent is that of column u − 1, which is 40 + u × 10 / width.
      EXPECT_EQ(position, 40 + u * 10 / fast->width) << "question " << question;
      // Every column whose position was sent is complete.
      ASSERT_EQ(fast->width, plain->width);
      for (int v = 0; v < fast->height; ++v) {
        const std::size_t row = static_cast<std::size_t>(v) * fast->width * 3;
        // Only the first u columns of each row, u × 3 bytes, are compared; what lies beyond them
        // is not checked.
        ASSERT_EQ(std::memcmp(fast->pixels + row, plain->pixels + row, u * 3u), 0)
            << "question " << question << ", row " << v;
      }
    }
  }
}

TEST(WarpProgressTest, BarFollowsTheColumnOrderExactly) {
  const OwnedImage source = MakeNoise(1300, 5, 14);
  const Warp pairs[][2] = {{WarpToCylinder, WarpToCylinderReference},
                           {WarpFromCylinder, WarpFromCylinderReference}};
  // Three starting positions; each stream, wParams included, must be identical between the fast
  // warp and the column order.
  for (int start : {0, 40, 1000}) {
    for (const auto& pair : pairs) {
      OwnedImage a;
      OwnedImage b;
      int codeA = 0;
      int codeB = 0;
      EXPECT_EQ(Messages(pair[0], source, start, 0, &a, &codeA),
                Messages(pair[1], source, start, 0, &b, &codeB));
    }
  }
}

// ---- In-place forms --------------------------------------------------------

using Project = bool (*)(RgbImage*, float, HWND);

TEST(ProjectInPlaceTest, LeavesTheImageAloneWithoutAUsableAngle) {
  struct Case {
    float angle;
    bool result;
  };
  // 0 (and NaN) means no angle: false. A negative angle makes the warp fail:
  // true, image untouched.
  const Case cases[] = {{0, false}, {kNaN, false}, {-10, true}};
  for (Project project : {ProjectOntoCylinder, ProjectFromCylinder}) {
    for (const Case& c : cases) {
      OwnedImage image = MakeNoise(60, 40, 15);
      // Same size and seed give the same noise, so copy shows what the image held before.
      const OwnedImage copy = MakeNoise(60, 40, 15);
      // The buffer's address is kept to show that it was not replaced.
      const unsigned char* pixels = image->pixels;
      EXPECT_EQ(project(image.get(), c.angle, nullptr), c.result) << c.angle;
      EXPECT_EQ(image->pixels, pixels);
      EXPECT_TRUE(SameImage(*image, *copy)) << c.angle;
    }
  }
}

TEST(ProjectInPlaceTest, ReplacesTheImageWithTheWarpedOne) {
  const Warp plain[] = {WarpToCylinderReference, WarpFromCylinderReference};
  const Project projects[] = {ProjectOntoCylinder, ProjectFromCylinder};
  for (int direction = 0; direction < 2; ++direction) {
    OwnedImage image = MakeNoise(300, 200, 16);
    OwnedImage expected;
    // The expected image is the column-order warp into a separate image.
    plain[direction](expected.get(), image.get(), 50, nullptr, 10);
    EXPECT_TRUE(projects[direction](image.get(), 50, nullptr));
    EXPECT_TRUE(SameImage(*image, *expected)) << direction;
  }
}

TEST(ProjectInPlaceTest, MovesTheBarByTen) {
  for (Project project : {ProjectOntoCylinder, ProjectFromCylinder}) {
    OwnedImage image = MakeNoise(90, 20, 17);
    ProgressRecorder progress(40);
    // The in-place form moves the bar by a fixed span of 10, here from 40 to 50.
    EXPECT_TRUE(project(image.get(), 50, progress.hwnd()));
    EXPECT_EQ(progress.position(), 50);
  }
}

TEST(ProjectInPlaceTest, WithoutMemoryKeepsTheImage) {
  OwnedImage image = MakeNoise(60, 40, 18);
  const unsigned char* pixels = image->pixels;
  AutoHook hook([](EngineBuffer kind, std::size_t) { return kind == EngineBuffer::Pixels; });
  // With pixel allocations refused, both forms still return true and leave the buffer and the size
  // as they were.
  EXPECT_TRUE(ProjectOntoCylinder(image.get(), 50, nullptr));
  EXPECT_TRUE(ProjectFromCylinder(image.get(), 50, nullptr));
  EXPECT_EQ(image->pixels, pixels);
  EXPECT_EQ(image->width, 60);
  EXPECT_EQ(image->height, 40);
}

TEST(ProjectInPlaceTest, AfterACancellationInstallsThePartImage) {
  OwnedImage image = MakeNoise(200, 30, 19);
  ProgressRecorder progress(0);
  progress.CancelAtQuestion(5);
  // Cancelled at the fifth question, the part-warped image is installed anyway, with the
  // cylinder's width.
  EXPECT_TRUE(ProjectOntoCylinder(image.get(), 50, progress.hwnd()));
  EXPECT_EQ(image->width, CylinderWidth(200, 50));
  EXPECT_EQ(image->height, 30);
  EXPECT_EQ(image->byteSize, static_cast<std::uint32_t>(image->width) * 30 * 3);
}

}  // namespace
