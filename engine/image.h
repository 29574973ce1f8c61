// Images and the pixel helpers shared by the engine.
//
// Conventions of the whole engine:
// - An image is an RgbImage: packed 24-bit pixels, bytes red, green, blue, top
//   row first, rows of exactly 3 x width bytes with no padding.
// - Pixel buffers come from the C heap (EngineMalloc/EngineCalloc) and are
//   released with free(); a record owns its buffer, and moving an image hands
//   the buffer over without copying.
// - Integer percentages are applied as (percentage x length) / 100 with the
//   quotient truncated toward zero; a float becomes a pixel byte through
//   ClampToByte.
// - Expected failures are negative result codes (stitch_pair.h), never
//   exceptions; only the class library's out-of-memory exception may pass
//   through some functions, as their headers say.
#pragma once

#include <cstdint>

struct RgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  unsigned char* pixels = nullptr;  // owned; null means "no image"
  std::uint32_t byteSize = 0;       // width x height x 3 where the producer sets it
};

// Bytes per pixel of every engine image.
constexpr int kBytesPerPixel = 3;

// Gives image the size width x height, its byte size and a new pixel buffer
// from EngineMalloc, without freeing what it held. False when the size does
// not fit a 32-bit byte count (image untouched) or when memory is short
// (sizes written, pixels null).
bool AllocateImage(RgbImage* image, int width, int height);

// One channel (0 red, 1 green, 2 blue) of the image sampled bilinearly at a
// fractional position, pixel centres on whole numbers. Positions outside the
// image are clamped to its edge cells, so the last column or row reads the
// cell that starts one before it. Needs width and height of at least 2.
double SampleBilinear(const unsigned char* pixels, int width, int height, float x, float y,
                      int channel);

// 255 above 255 and for NaN, 0 below 0, otherwise v truncated toward zero.
int ClampToByte(float v);
