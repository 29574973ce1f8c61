// Engine images as 24-bit device-independent bitmaps.
//
// An RgbImage keeps its rows top first, its pixels as red, green, blue bytes
// and no padding. A 24-bit DIB keeps the bottom row first, each pixel as
// blue, green, red, and pads every row to a multiple of 4 bytes. The cell
// grid draws its thumbnails as DIB sections made here; the record keeps the
// section's handle and the same pixels in DIB layout beside it.
#pragma once

#include <cstddef>

#include "engine/image.h"
#include "platform/gdi_object.h"

// Bytes of one DIB row of a width-pixel 24-bit image: 3 x width rounded up to
// a multiple of 4.
constexpr std::size_t DibStride(std::int32_t width) {
  return (3 * static_cast<std::size_t>(width) + 3) & ~static_cast<std::size_t>(3);
}

// A new buffer (malloc'ed, released with free) of DibStride(width) x height
// bytes holding image in DIB layout, walking the image from its last row to
// its first; the padding bytes are not written. An image of height 0 gives an
// empty buffer that must still be freed. Memory exhaustion raises the class
// library's memory exception. Returns true.
bool ToDibLayout(unsigned char** buffer, const RgbImage& image);

// A 24-bit DIB section of width x height (40-byte header, positive height,
// one plane, BI_RGB), its pixels all 0 and reachable through *bits; null
// when it cannot be made.
HBITMAP CreateDibSection24(std::int32_t width, std::int32_t height, void** bits);

// A 24-bit DIB section of width x height (40-byte header, positive height,
// one plane, BI_RGB) holding a copy of bits, which are in DIB layout. Null
// when the section cannot be made; then nothing is copied.
HBITMAP CreateDibFromBits(const unsigned char* bits, std::int32_t width, std::int32_t height);

// The image as a new DIB section, which the caller owns (DeleteObject). When
// dibBits is given it receives the DIB-layout buffer the section was copied
// from, which the caller then owns and frees; otherwise it is freed here.
// Null (the buffer still handed over or freed) when no section could be made.
HBITMAP MakeDibSection(const RgbImage& image, unsigned char** dibBits = nullptr);
