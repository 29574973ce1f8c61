// Engine images as 24-bit bitmaps: the layout conversion and the sections.
#include "grid/dib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/exception.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// Wraps the vector without copying, so the vector must outlive the returned image.
RgbImage View(std::vector<unsigned char>& pixels, int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels = pixels.data();
  image.byteSize = static_cast<std::uint32_t>(pixels.size());
  return image;
}

// The DIB layout written out the plain way, padding left as 0xEE.
std::vector<unsigned char> PlainDib(const RgbImage& image) {
  const std::size_t stride = DibStride(image.width);
  std::vector<unsigned char> out(stride * image.height, 0xEE);
  for (int k = 0; k < image.height; ++k) {
    for (int x = 0; x < image.width; ++x) {
      // Output row k takes image row height - 1 - k, because the layout is bottom-up. Channels are
      // written in reverse, so RGB becomes BGR.
      const unsigned char* from = image.pixels + ((image.height - 1 - k) * image.width + x) * 3;
      for (int c = 0; c < 3; ++c) out[k * stride + x * 3 + c] = from[2 - c];
    }
  }
  return out;
}

TEST(DibLayout, SmallImagesAsWrittenOut) {
  // 1 x 1: one 4-byte row, blue green red, the padding byte untouched.
  std::vector<unsigned char> one = {10, 20, 30};
  unsigned char* buffer = nullptr;
  ASSERT_TRUE(ToDibLayout(&buffer, View(one, 1, 1)));
  EXPECT_EQ(DibStride(1), 4u);
  // Only the three pixel bytes are compared; the padding byte is left unchecked.
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 3), (std::vector<unsigned char>{30, 20, 10}));
  std::free(buffer);

  // 2 x 2: rows of 8 bytes, the bottom row first.
  std::vector<unsigned char> square = {1, 2, 3, 4, 5, 6,      // top row
                                       7, 8, 9, 10, 11, 12};  // bottom row
  ASSERT_TRUE(ToDibLayout(&buffer, View(square, 2, 2)));
  EXPECT_EQ(DibStride(2), 8u);
  // The bottom row (7..12) comes first, each pixel reversed. The top row starts at byte 8, one
  // stride further on.
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 6),
            (std::vector<unsigned char>{9, 8, 7, 12, 11, 10}));
  EXPECT_EQ(std::vector<unsigned char>(buffer + 8, buffer + 14),
            (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));
  std::free(buffer);
}

TEST(DibLayout, StridesPadToFourBytes) {
  // The stride is width * 3 rounded up to a multiple of 4. Width 3 gives 9, which rounds to 12;
  // width 4 gives exactly 12.
  const std::size_t expected[] = {0, 4, 8, 12, 12, 16, 20, 24, 24};
  for (int width = 0; width <= 8; ++width) EXPECT_EQ(DibStride(width), expected[width]) << width;
}

TEST(DibLayout, AgreesWithThePlainConversionOverOddSizes) {
  for (int width : {1, 3, 4, 5, 7, 159}) {
    for (int height : {1, 2, 119}) {
      OwnedImage image = MakeNoise(width, height, static_cast<std::uint32_t>(width * height));
      std::vector<unsigned char> plain = PlainDib(*image);
      unsigned char* buffer = nullptr;
      ToDibLayout(&buffer, *image);
      const std::size_t stride = DibStride(width);
      for (int k = 0; k < height; ++k) {
        // Each row is compared over 3 * width bytes only, so the padding, which PlainDib fills
        // with 0xEE, does not enter the comparison.
        ASSERT_EQ(std::memcmp(buffer + k * stride, plain.data() + k * stride, 3 * width), 0)
            << width << " x " << height << " row " << k;
      }
      std::free(buffer);
    }
  }
}

TEST(DibLayout, AnImageWithoutRowsGivesAnEmptyBuffer) {
  RgbImage empty;
  empty.width = 5;
  unsigned char* buffer = nullptr;
  // With zero rows the buffer is still non-null, so callers can free it the same way in every
  // case.
  ASSERT_TRUE(ToDibLayout(&buffer, empty));
  EXPECT_NE(buffer, nullptr);
  std::free(buffer);
}

TEST(DibSection, HoldsTheConvertedPixelsAndDescribesItself) {
  OwnedImage image = MakeNoise(5, 3, 7);
  // The count taken here is compared after DeleteObject, which catches a GDI object leaked by
  // MakeDibSection.
  const int live = LiveGdiObjectCount();
  unsigned char* bits = nullptr;
  HBITMAP bitmap = MakeDibSection(*image, &bits);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bits, nullptr);
  BITMAP description;
  ASSERT_EQ(GetObject(bitmap, sizeof description, &description),
            static_cast<int>(sizeof description));
  EXPECT_EQ(description.bmWidth, 5);
  EXPECT_EQ(description.bmHeight, 3);
  EXPECT_EQ(description.bmPlanes, 1);
  EXPECT_EQ(description.bmBitsPixel, 24);
  // 5 pixels make 15 bytes, padded to 16, matching DibStride(5).
  EXPECT_EQ(description.bmWidthBytes, 16);
  const std::vector<unsigned char> plain = PlainDib(*image);
  const auto* section = static_cast<const unsigned char*>(description.bmBits);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::memcmp(section + k * 16, plain.data() + k * 16, 15), 0);
    // The caller's bits buffer is separate from the section's own bits, which is why it is freed
    // with free while the bitmap goes through DeleteObject.
    EXPECT_EQ(std::memcmp(bits + k * 16, plain.data() + k * 16, 15), 0);
  }
  std::free(bits);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(LiveGdiObjectCount(), live);
}

TEST(DibSection, FailedCreationCopiesNothingAndStillHandsTheBufferOver) {
  OwnedImage image = MakeNoise(4, 4, 1);
  // The hook fails every creation whatever the size. It is cleared before the assertions so that
  // the next MakeDibSection call succeeds.
  SetBitmapFailureHook([](int, int) { return true; });
  unsigned char* bits = nullptr;
  HBITMAP bitmap = MakeDibSection(*image, &bits);
  SetBitmapFailureHook({});
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_NE(bits, nullptr) << "the caller owns the buffer either way";
  std::free(bits);
  // Without an out pointer the buffer is freed here (the sanitizer build
  // would report a leak).
  HBITMAP kept = MakeDibSection(*image);
  EXPECT_NE(kept, nullptr);
  DeleteObject(kept);
}

}  // namespace
