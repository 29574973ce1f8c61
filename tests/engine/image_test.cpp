#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/image.h"
#include "engine/stitch_pair.h"

namespace {

TEST(InitMatchParamsTest, WritesTheDefaultsInOrder) {
  MatchParams params;
  std::memset(&params, 0, sizeof params);
  ASSERT_TRUE(InitMatchParams(&params));
  const std::int32_t expected[28] = {3, 3, 10, 75, 20, 70, 1,  1, 160, 120, 2,  2, 3,  10,
                                     10, 1, 4, 1, 1, 17, 17, 1, 1, 10, 10, 30, 21, 10};
  std::int32_t actual[28];
  std::memcpy(actual, &params, sizeof actual);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(actual[i], expected[i]) << "field " << i;
  EXPECT_FALSE(InitMatchParams(nullptr));
}

TEST(ClampToByteTest, ClampsAndTruncates) {
  struct Case {
    float v;
    int expected;
  };
  const Case cases[] = {{255.9f, 255}, {300.0f, 255}, {-0.1f, 0},   {254.99f, 254},
                        {0.0f, 0},     {127.5f, 127}, {-1e30f, 0},  {1e30f, 255},
                        {std::numeric_limits<float>::quiet_NaN(), 255}};
  for (const Case& c : cases) EXPECT_EQ(ClampToByte(c.v), c.expected) << c.v;
}

class SampleBilinearTest : public ::testing::Test {
 protected:
  // 4 x 3 image whose channel c of pixel (x, y) is 10x + 50y + c.
  void SetUp() override {
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) pixels_[(y * 4 + x) * 3 + c] = static_cast<unsigned char>(10 * x + 50 * y + c);
  }
  double At(float x, float y, int c) const { return SampleBilinear(pixels_, 4, 3, x, y, c); }
  unsigned char pixels_[4 * 3 * 3];
};

TEST_F(SampleBilinearTest, SamplesAndClampsLikeTheEdgeRuleSays) {
  struct Case {
    float x, y;
    int channel;
    double expected;
  };
  const Case cases[] = {
      {1, 1, 0, 60},        // a whole position is the pixel itself
      {2, 0, 2, 22},
      {1.5f, 0.5f, 1, 41},  // halfway between four pixels
      {3, 1, 0, 70},        // x = width - 1: the clamp reads column width - 2 ...
      {3.7f, 1, 0, 70},     // ... and drops the fraction
      {-3, 2, 0, 50},       // clamped to column 0 and row height - 2 with fraction 0
      {-0.5f, 0, 0, -5},    // truncates to 0, not clamped: extrapolates
      {1, 2.9f, 0, 60},
      {1e9f, -1e9f, 0, 20}, // far outside: the edge cells
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(At(c.x, c.y, c.channel), c.expected) << c.x << "," << c.y;
  }
}

}  // namespace
