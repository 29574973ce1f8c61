// Images made by the tests: textured pictures whose crops overlap by known
// amounts, and an owner that frees an RgbImage's pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/image.h"

namespace testing_images {

// Owns the pixels of an RgbImage.
class OwnedImage {
 public:
  OwnedImage() = default;
  OwnedImage(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.byteSize = static_cast<std::uint32_t>(width) * height * 3;
    image_.pixels = static_cast<unsigned char*>(std::calloc(image_.byteSize ? image_.byteSize : 1, 1));
  }
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  OwnedImage(OwnedImage&& other) noexcept : image_(other.image_) { other.image_ = RgbImage{}; }
  OwnedImage& operator=(OwnedImage&& other) noexcept {
    if (this != &other) {
      std::free(image_.pixels);
      image_ = other.image_;
      other.image_ = RgbImage{};
    }
    return *this;
  }
  ~OwnedImage() { std::free(image_.pixels); }

  RgbImage* get() { return &image_; }
  const RgbImage* get() const { return &image_; }
  RgbImage& operator*() { return image_; }
  const RgbImage& operator*() const { return image_; }
  const RgbImage* operator->() const { return &image_; }
  unsigned char* At(int x, int y) { return image_.pixels + (static_cast<long long>(y) * image_.width + x) * 3; }
  const unsigned char* At(int x, int y) const {
    return image_.pixels + (static_cast<long long>(y) * image_.width + x) * 3;
  }

 private:
  RgbImage image_;
};

// The output record of an engine call: starts zeroed as callers must pass
// it, and frees whatever pixels the call left in it.
struct EngineOutput {
  RgbImage image;
  EngineOutput() = default;
  EngineOutput(const EngineOutput&) = delete;
  EngineOutput& operator=(const EngineOutput&) = delete;
  ~EngineOutput() { std::free(image.pixels); }

  const unsigned char* At(int x, int y) const {
    return image.pixels + (static_cast<long long>(y) * image.width + x) * 3;
  }
  // Still exactly as the caller passed it.
  bool Untouched() const {
    return image.width == 0 && image.height == 0 && image.pixels == nullptr && image.byteSize == 0;
  }
  bool SameAs(const EngineOutput& other) const {
    return image.width == other.image.width && image.height == other.image.height &&
           std::memcmp(image.pixels, other.image.pixels,
                       static_cast<std::size_t>(image.width) * image.height * 3) == 0;
  }
};

// A picture with structure at several scales (smooth value noise of a few
// octaves plus a little per-pixel grain), so that it correlates well at every
// pyramid level and nowhere repeats itself.
inline OwnedImage MakeTexture(int width, int height, std::uint32_t seed) {
  OwnedImage image(width, height);
  std::mt19937 random(seed);
  std::vector<float> field(static_cast<std::size_t>(width) * height, 0.0f);
  const int cellSizes[] = {97, 41, 17, 7};
  const float weights[] = {0.45f, 0.3f, 0.17f, 0.08f};
  for (int octave = 0; octave < 4; ++octave) {
    const int cell = cellSizes[octave];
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
        const float top = grid[y0 * gw + x0] * (1 - fx) + grid[y0 * gw + x0 + 1] * fx;
        const float bottom = grid[(y0 + 1) * gw + x0] * (1 - fx) + grid[(y0 + 1) * gw + x0 + 1] * fx;
        field[static_cast<std::size_t>(y) * width + x] += weights[octave] * (top * (1 - fy) + bottom * fy);
      }
    }
  }
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int base = static_cast<int>(field[static_cast<std::size_t>(y) * width + x] * 230.0f) + 12;
      unsigned char* p = image.At(x, y);
      for (int c = 0; c < 3; ++c) {
        const int v = base + grain(random) + (c - 1) * 9;
        p[c] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return image;
}

// A copy of the rectangle of source with top-left corner (x, y).
inline OwnedImage Crop(const OwnedImage& source, int x, int y, int width, int height) {
  OwnedImage crop(width, height);
  for (int row = 0; row < height; ++row) {
    std::memcpy(crop.At(0, row), source.At(x, y + row), static_cast<std::size_t>(width) * 3);
  }
  return crop;
}

// An image of one colour.
inline OwnedImage MakeUniform(int width, int height, unsigned char value) {
  OwnedImage image(width, height);
  std::memset(image.get()->pixels, value, image.get()->byteSize);
  return image;
}

// Uniformly random bytes.
inline OwnedImage MakeNoise(int width, int height, std::uint32_t seed) {
  OwnedImage image(width, height);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint32_t k = 0; k < image.get()->byteSize; ++k) {
    image.get()->pixels[k] = static_cast<unsigned char>(byte(random));
  }
  return image;
}

}  // namespace testing_images
