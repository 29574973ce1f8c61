// Images made by the tests: textured pictures whose crops overlap by known
// amounts, and an owner that frees an RgbImage's pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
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
OwnedImage MakeTexture(int width, int height, std::uint32_t seed);

// A copy of the rectangle of source with top-left corner (x, y).
OwnedImage Crop(const OwnedImage& source, int x, int y, int width, int height);

// An image of one colour.
OwnedImage MakeUniform(int width, int height, unsigned char value);

// Uniformly random bytes.
OwnedImage MakeNoise(int width, int height, std::uint32_t seed);

}  // namespace testing_images
