/*
 * Builds test images from seeded random sources, so a given seed always gives the same pixels.
 */
#include "tests/support/test_images.h"

#include <random>

namespace testing_images {

OwnedImage MakeTexture(int width, int height, std::uint32_t seed) {
  OwnedImage image(width, height);
  std::mt19937 random(seed);
  std::vector<float> field(static_cast<std::size_t>(width) * height, 0.0f);
  const int cellSizes[] = {97, 41, 17, 7};
  const float weights[] = {0.45f, 0.3f, 0.17f, 0.08f};
  for (int octave = 0; octave < 4; ++octave) {
    const int cell = cellSizes[octave];
    // The two extra grid cells keep x0+1 and y0+1 in range: for width 200 and cell 97, the largest
    // x0 is 2, x0+1 is 3, and gw is 4.
    const int gw = width / cell + 2;
    const int gh = height / cell + 2;
    std::vector<float> grid(static_cast<std::size_t>(gw) * gh);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : grid) v = value(random);
    for (int y = 0; y < height; ++y) {
      const float gy = static_cast<float>(y) / cell;
      const int y0 = static_cast<int>(gy);
      const float fy = gy - y0;
      for (int x = 0; x < width; ++x) {
        const float gx = static_cast<float>(x) / cell;
        const int x0 = static_cast<int>(gx);
        const float fx = gx - x0;
        // Bilinear interpolation between the four grid values around the pixel.
        const float top = grid[y0 * gw + x0] * (1 - fx) + grid[y0 * gw + x0 + 1] * fx;
        const float bottom = grid[(y0 + 1) * gw + x0] * (1 - fx) + grid[(y0 + 1) * gw + x0 + 1] * fx;
        field[static_cast<std::size_t>(y) * width + x] += weights[octave] * (top * (1 - fy) + bottom * fy);
      }
    }
  }
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The weights add up to 1, so field stays in [0, 1] and base falls in [12, 242].
      const int base = static_cast<int>(field[static_cast<std::size_t>(y) * width + x] * 230.0f) + 12;
      unsigned char* p = image.At(x, y);
      for (int c = 0; c < 3; ++c) {
        // Grain of ±6 plus a channel offset of -9, 0 or +9 can leave 0..255, hence the clamp.
        const int v = base + grain(random) + (c - 1) * 9;
        p[c] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return image;
}

OwnedImage Crop(const OwnedImage& source, int x, int y, int width, int height) {
  OwnedImage crop(width, height);
  for (int row = 0; row < height; ++row) {
    // Copies whole rows without any bounds check, so the rectangle must lie inside source.
    std::memcpy(crop.At(0, row), source.At(x, y + row), static_cast<std::size_t>(width) * 3);
  }
  return crop;
}

OwnedImage MakeUniform(int width, int height, unsigned char value) {
  OwnedImage image(width, height);
  std::memset(image.get()->pixels, value, image.get()->byteSize);
  return image;
}

OwnedImage MakeNoise(int width, int height, std::uint32_t seed) {
  OwnedImage image(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  // One random byte is drawn for each byte of the image, channel by channel.
  for (std::uint32_t k = 0; k < image.get()->byteSize; ++k) {
    image.get()->pixels[k] = static_cast<unsigned char>(byte(random));
  }
  return image;
}

}  // namespace testing_images
