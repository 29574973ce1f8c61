// Pixel painters of the platform core (not for components).
//
// A canvas is a block of pixel rows: a window surface (top row first) or a
// bitmap (bottom row first, so its canvas starts at the last row in memory
// and steps backwards). 24-bit pixels are blue, green, red bytes; 1-bit
// pixels sit leftmost in the most significant bit, 1 white and 0 black.
//
// Every painter takes a clip rectangle in canvas coordinates that lies
// within the canvas. It clips its own area to it first, then walks row
// pointers; nothing outside the clip is ever touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi_object.h"
#include "platform/types.h"

struct Canvas {
  unsigned char* top = nullptr;  // the first byte of the top row
  std::ptrdiff_t stride = 0;     // bytes from a row to the one below it; negative bottom-up
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 24 or 1

  unsigned char* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * stride; }
  RECT Bounds() const { return RECT{0, 0, width, height}; }
  bool Empty() const { return top == nullptr || width <= 0 || height <= 0; }
};

// The pixels of a bitmap with pixels (bottom row first); an empty canvas
// for a bitmap without.
Canvas BitmapCanvas(BitmapObject& bitmap);

// The canvas of device-independent-bitmap bits: 24 bits, rows padded to 4
// bytes, bottom row first for a positive height and top row first for a
// negative one.
Canvas DibCanvas(const void* bits, int width, int height);

// 1 when a colour draws white on a 1-bit canvas.
bool IsLightColour(COLORREF colour);

void FillArea(const Canvas& canvas, const RECT& clip, RECT area, COLORREF colour);
void PutPixel(const Canvas& canvas, const RECT& clip, int x, int y, COLORREF colour);
// False outside the clip.
bool ReadPixel(const Canvas& canvas, const RECT& clip, int x, int y, COLORREF* colour);
// Inverts the pixel (every colour bit, or the 1-bit value).
void InvertPixel(const Canvas& canvas, const RECT& clip, int x, int y);

// Blends colour over the canvas by a coverage mask of width x height bytes
// (rows pitch bytes apart) placed with its top-left corner at x, y: 255
// gives the colour, 0 leaves the pixel, values between mix the two. On a
// 1-bit canvas coverage from 128 up sets the pixel.
void BlendCoverage(const Canvas& canvas, const RECT& clip, int x, int y,
                   const unsigned char* coverage, int pitch, int width, int height,
                   COLORREF colour);

// Blends colours 0xAARRGGBB (width x height, top row first) over the canvas
// with the top-left corner at x, y, by their alpha.
void BlendArgb(const Canvas& canvas, const RECT& clip, int x, int y, const std::uint32_t* pixels,
               int width, int height);

// Copies the width x height block at sx, sy of src to dx, dy of dst; the
// block is first cut to src's pixels, then to the clip (dst coordinates).
// The two canvases may be the same (the block may overlap itself).
void CopyArea(const Canvas& dst, const RECT& clip, int dx, int dy, const Canvas& src, int sx,
              int sy, int width, int height);
