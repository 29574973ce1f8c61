/*
 * Tests ReduceImage, which resamples a packed three-byte-per-pixel image to a new size into a
 * buffer the test releases with std::free. Results are checked against hand-worked box averages,
 * column repetition when enlarging, and ReduceImageReference byte for byte on random sizes. Tall
 * boxes must not overflow. Bad arguments must give null, and a refused allocation must throw.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/memory.h"
#include "engine/registration.h"
#include "engine/registration_reference.h"
#include "platform/exception.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// Releases the returned buffer at scope exit, even when an ASSERT leaves the test early; freeing
// null does nothing.
struct Freed {
  unsigned char* p;
  ~Freed() { std::free(p); }
};

TEST(ReduceImageTest, TenByTenToThreeByThreeUsesFourByFourBoxesAtZeroThreeSix) {
  // Pixel (x, y) has red x, green y and blue 100 + x + 10y.
  unsigned char source[10 * 10 * 3];
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      source[(y * 10 + x) * 3 + 0] = static_cast<unsigned char>(x);
      source[(y * 10 + x) * 3 + 1] = static_cast<unsigned char>(y);
      source[(y * 10 + x) * 3 + 2] = static_cast<unsigned char>(100 + x + 10 * y);
    }
  // Ten columns into three gives boxes four wide starting at 0, 3 and 6, so neighbouring boxes
  // share a column.
  Freed out{ReduceImage(3, 3, source, 10, 10, 3)};
  ASSERT_NE(out.p, nullptr);
  const int starts[3] = {0, 3, 6};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Box of columns s..s+3: mean of s, s+1, s+2, s+3 rounded down = s + 1.
      const unsigned char* p = out.p + (j * 3 + i) * 3;
      EXPECT_EQ(p[0], starts[i] + 1);
      EXPECT_EQ(p[1], starts[j] + 1);
      // Box (0, 0): blue 100 + x + 10y over x and y in 0..3 averages 116.5, rounded down to 116 =
      // 100 + 0 + 1 + 0 + 15.
      EXPECT_EQ(p[2], 100 + starts[i] + 1 + 10 * starts[j] + 15);  // 15.75 + ... rounded down
    }
}

TEST(ReduceImageTest, EnlargingRepeatsSourceColumns) {
  OwnedImage source = MakeNoise(100, 2, 7);
  Freed out{ReduceImage(159, 2, source->pixels, 100, 2, 3)};
  ASSERT_NE(out.p, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 159; ++i) {
      // Output column i repeats source column i × 100 / 159: column 2 takes 1, column 158 takes
      // 99.
      const int column = i * 100 / 159;
      EXPECT_EQ(0, std::memcmp(out.p + (y * 159 + i) * 3, source.At(column, y), 3)) << i;
    }
}

TEST(ReduceImageTest, GivesNoCopyForBadArguments) {
  unsigned char pixel[3] = {1, 2, 3};
  EXPECT_EQ(ReduceImage(1, 1, pixel, 1, 1, 2), nullptr);
  EXPECT_EQ(ReduceImage(0, 1, pixel, 1, 1, 3), nullptr);
  EXPECT_EQ(ReduceImage(1, 0, pixel, 1, 1, 3), nullptr);
  EXPECT_EQ(ReduceImage(1, 1, pixel, 0, 1, 3), nullptr);
  EXPECT_EQ(ReduceImage(-4, 1, pixel, 1, 1, 3), nullptr);
  EXPECT_EQ(ReduceImage(1, 1, nullptr, 1, 1, 3), nullptr);
}

TEST(ReduceImageTest, ExhaustedMemoryRaisesTheMemoryException) {
  OwnedImage source = MakeNoise(8, 8, 1);
  // Only the reduced copy's allocation is refused; the hook is cleared afterwards so later tests
  // allocate normally.
  SetAllocationFailureHook([](EngineBuffer kind, std::size_t) { return kind == EngineBuffer::ReducedCopy; });
  EXPECT_THROW(ReduceImage(2, 2, source->pixels, 8, 8, 3), CException*);
  SetAllocationFailureHook(nullptr);
}

TEST(ReduceImageTest, MatchesThePlainBoxAverageOnAssortedSizes) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> size(1, 300);
  // Sixty fixed-seed rounds of sizes 1 to 300, each target between 1 and the source size plus 40.
  for (int round = 0; round < 60; ++round) {
    const int w = size(random);
    const int h = size(random);
    const int nw = size(random) % (w + 40) + 1;  // reductions and enlargements
    const int nh = size(random) % (h + 40) + 1;
    OwnedImage source = MakeNoise(w, h, static_cast<std::uint32_t>(round));
    Freed fast{ReduceImage(nw, nh, source->pixels, w, h, 3)};
    Freed plain{ReduceImageReference(nw, nh, source->pixels, w, h, 3)};
    ASSERT_NE(fast.p, nullptr);
    ASSERT_NE(plain.p, nullptr);
    ASSERT_EQ(0, std::memcmp(fast.p, plain.p, static_cast<std::size_t>(nw) * nh * 3))
        << w << "x" << h << " -> " << nw << "x" << nh;
  }
}

TEST(ReduceImageTest, TallBoxesUseWideColumnSums) {
  // A box of 300 rows of 255 overflows 16-bit column sums.
  OwnedImage source = testing_images::MakeUniform(3, 600, 255);
  Freed out{ReduceImage(1, 2, source->pixels, 3, 600, 3)};
  ASSERT_NE(out.p, nullptr);
  // Both output pixels average 300 rows of 255 and must stay 255.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out.p[k], 255);
}

}  // namespace
