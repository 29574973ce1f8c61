#include "engine/image.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/memory.h"

namespace {

// Truncates toward zero like a cast, for the values the edge clamp below cares
// about; values far outside the image (and NaN) map to a column that the
// clamp handles, instead of overflowing the conversion.
int TruncateForClamp(double v, int size) {
  if (v >= size) return size;
  if (!(v > -2.0)) return -1;
  return static_cast<int>(v);
}

}  // namespace

double SampleBilinear(const unsigned char* pixels, int width, int height, float x, float y,
                      int channel) {
  // All arithmetic below is in double, starting from the float position.
  double px = x;
  double py = y;
  int xi = TruncateForClamp(px, width);
  int yi = TruncateForClamp(py, height);
  if (xi < 0) {
    xi = 0;
    px = 0;
  } else if (xi > width - 2) {
    xi = width - 2;
    px = width - 2;
  }
  if (yi < 0) {
    yi = 0;
    py = 0;
  } else if (yi > height - 2) {
    yi = height - 2;
    py = height - 2;
  }
  const double fx = px - xi;
  const double fy = py - yi;

  const long stride = static_cast<long>(width) * kBytesPerPixel;
  const unsigned char* p00 = pixels + yi * stride + xi * kBytesPerPixel + channel;
  const unsigned char* p01 = p00 + stride;
  const double top = p00[0] * (1 - fx) + p00[kBytesPerPixel] * fx;
  const double bottom = p01[0] * (1 - fx) + p01[kBytesPerPixel] * fx;
  return top * (1 - fy) + bottom * fy;
}

int ClampToByte(float v) {
  if (std::isnan(v) || v > 255.0f) return 255;
  if (v < 0.0f) return 0;
  return static_cast<int>(v);
}

bool AllocateImage(RgbImage* image, int width, int height) {
  std::size_t bytes = 0;
  if (!ImageBytes(width, height, kBytesPerPixel, &bytes) ||
      bytes > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  image->width = width;
  image->height = height;
  image->byteSize = static_cast<std::uint32_t>(bytes);
  image->pixels = static_cast<unsigned char*>(EngineMalloc(EngineBuffer::Pixels, bytes));
  return image->pixels != nullptr;
}
