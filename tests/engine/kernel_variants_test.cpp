// One agreement test per kernel family: every variant the family has gives
// the portable variant's results on edge sizes (empty, one element, either
// side of a vector's width and of the blocks the wide variants work in, in
// place, at every alignment). A variant this processor cannot run is skipped
// with a message, so a machine without it shows what went untested. The warp
// family's own test is in projection_test.cpp.
#include "engine/kernel_variants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/blend_kernels.h"
#include "engine/compositing.h"
#include "engine/kernels.h"

// Variants print by name in test output.
static void PrintTo(KernelVariant variant, std::ostream* os) { *os << KernelVariantName(variant); }

namespace {

class VariantTest : public ::testing::TestWithParam<KernelVariant> {
 protected:
  void SetUp() override {
    if (!KernelVariantSupported(GetParam())) {
      GTEST_SKIP() << KernelVariantName(GetParam()) << " is not supported by this processor";
    }
  }
};

std::string VariantName(const ::testing::TestParamInfo<KernelVariant>& info) {
  return KernelVariantName(info.param);
}

using MapPixelsVariantTest = VariantTest;
using BlendBytesVariantTest = VariantTest;
using DotBytesVariantTest = VariantTest;

INSTANTIATE_TEST_SUITE_P(Variants, MapPixelsVariantTest, ::testing::ValuesIn(kMapPixelsVariants),
                         VariantName);
INSTANTIATE_TEST_SUITE_P(Variants, BlendBytesVariantTest, ::testing::ValuesIn(kBlendBytesVariants),
                         VariantName);
INSTANTIATE_TEST_SUITE_P(Variants, DotBytesVariantTest, ::testing::ValuesIn(kDotBytesVariants),
                         VariantName);

TEST_P(MapPixelsVariantTest, GivesThePortableBytes) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char tables[3][256];
  for (auto& table : tables) {
    for (unsigned char& v : table) v = static_cast<unsigned char>(byte(random));
  }
  // 64 bytes a vector, and three vectors before the channel pattern repeats.
  for (int pixels : {0, 1, 2, 21, 22, 42, 43, 64, 65, 127, 128, 129, 1000}) {
    for (int offset : {0, 1, 2, 63}) {
      SCOPED_TRACE(testing::Message() << pixels << " pixels at offset " << offset);
      std::vector<unsigned char> src(static_cast<std::size_t>(pixels) * 3 + offset + 1);
      for (unsigned char& v : src) v = static_cast<unsigned char>(byte(random));
      std::vector<unsigned char> variant(src.size(), 7);
      std::vector<unsigned char> portable(src.size(), 7);
      MapPixelsWith(GetParam(), variant.data() + offset, src.data() + offset, pixels, tables[0],
                    tables[1], tables[2]);
      MapPixelsPortable(portable.data() + offset, src.data() + offset, pixels, tables[0],
                        tables[1], tables[2]);
      ASSERT_EQ(variant, portable) << "nothing outside the pixels may change either";
      std::vector<unsigned char> inPlace = src;
      MapPixelsWith(GetParam(), inPlace.data() + offset, inPlace.data() + offset, pixels,
                    tables[2], tables[0], tables[1]);
      MapPixelsPortable(src.data() + offset, src.data() + offset, pixels, tables[2], tables[0],
                        tables[1]);
      ASSERT_EQ(inPlace, src) << "in place";
    }
  }
}

TEST_P(BlendBytesVariantTest, GivesThePortableBytes) {
  std::mt19937 random(12);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 36, 2161}) {
    SCOPED_TRACE(testing::Message() << n << " bytes");
    std::vector<unsigned char> a(n + 1), b(n + 1), variant(n + 1, 7), portable(n + 1, 7);
    std::vector<double> w1(n), weights(n);
    MakeBlendWeights(w1.data(), weights.data(), n);
    for (int k = 0; k < n; ++k) {
      // Extremes, neighbours (where truncation decides) and random bytes;
      // weights of exactly 0, 0.5 and 1 among the blend's own.
      switch (k % 4) {
        case 0:
          a[k] = 0;
          b[k] = 255;
          break;
        case 1:
          a[k] = static_cast<unsigned char>(byte(random));
          b[k] = static_cast<unsigned char>(a[k] + 1);
          break;
        default:
          a[k] = static_cast<unsigned char>(byte(random));
          b[k] = static_cast<unsigned char>(byte(random));
      }
      if (k % 7 == 3) weights[k] = 0.5;
      if (k % 11 == 5) weights[k] = 1.0;
    }
    BlendBytesWith(GetParam(), variant.data(), a.data(), b.data(), weights.data(), n);
    BlendBytesPortable(portable.data(), a.data(), b.data(), weights.data(), n);
    ASSERT_EQ(variant, portable);
  }
}

TEST_P(DotBytesVariantTest, GivesThePortableSum) {
  std::mt19937 random(13);
  std::uniform_int_distribution<int> byte(0, 255);
  // 32 bytes a vector; the wide variant empties its 32-bit lanes every 4096
  // vectors, and all bytes 255 is the largest sum a block can reach.
  for (int n : {0, 1, 31, 32, 33, 95, 4096 * 32 - 1, 4096 * 32, 4096 * 32 + 33, 300007}) {
    for (const bool saturated : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << " bytes" << (saturated ? ", all 255" : ""));
      std::vector<unsigned char> a(n + 1), b(n + 1);
      for (int k = 0; k < n + 1; ++k) {
        a[k] = saturated ? 255 : static_cast<unsigned char>(byte(random));
        b[k] = saturated ? 255 : static_cast<unsigned char>(byte(random));
      }
      // From an odd address as well, as the registration's rows start.
      EXPECT_EQ(DotBytesWith(GetParam(), a.data(), b.data(), n),
                DotBytesPortable(a.data(), b.data(), n));
      if (n > 0) {
        EXPECT_EQ(DotBytesWith(GetParam(), a.data() + 1, b.data(), n),
                  DotBytesPortable(a.data() + 1, b.data(), n));
      }
    }
  }
}

}  // namespace
