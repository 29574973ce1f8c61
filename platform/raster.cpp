/*
 * Paints onto Canvas rows of 24-bit blue-green-red or 1-bit pixels: fills, single pixels,
 * inversion, blending a coverage mask or ARGB colours, and copying blocks between canvases. Each
 * painter first cuts its area to the clip, then reaches rows only through Canvas::Row. Bottom-up
 * bitmaps (negative stride) and top-down surfaces are therefore handled by the same loops. On
 * 1-bit canvases a colour becomes white or black through IsLightColour, and partial coverage or
 * alpha becomes all or nothing at 128. BitmapCanvas and DibCanvas only describe existing memory
 * for the painters; they never copy it.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window.h"

namespace {

// Every offset of the form x * kBytesPerPixel assumes the pixels of a row are packed with no gaps
// between them.
constexpr int kBytesPerPixel = 3;  // blue, green, red

// A colour split into the canvas's byte order, so fills and blends can write p[0], p[1] and p[2]
// directly.
struct Bgr {
  unsigned char b;
  unsigned char g;
  unsigned char r;
};

Bgr ToBgr(COLORREF colour) {
  return Bgr{static_cast<unsigned char>(GetBValue(colour)),
             static_cast<unsigned char>(GetGValue(colour)),
             static_cast<unsigned char>(GetRValue(colour))};
}

// The leftmost pixel is in the most significant bit: x = 10 reads byte 1, bit 7 - 2 = 5 (mask
// 0x20).
bool GetBit(const unsigned char* row, int x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0; }

// Only the one bit changes; the seven neighbouring pixels that share the byte are left as they
// were.
void SetBit(unsigned char* row, int x, bool on) {
  const auto mask = static_cast<unsigned char>(0x80u >> (x & 7));
  if (on) {
    row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | mask);
  } else {
    row[x >> 3] = static_cast<unsigned char>(row[x >> 3] & ~mask);
  }
}

// value + (target - value) * alpha / 255, rounded.
unsigned char Mix(unsigned value, unsigned target, unsigned alpha) {
  // Adding 127 rounds to the nearest value. Alpha 255 yields target exactly and alpha 0 yields
  // value. With value 0, target 255 and alpha 128 the result is (32640 + 127) / 255 = 128.
  return static_cast<unsigned char>((value * (255 - alpha) + target * alpha + 127) / 255);
}

// The part of a width x height block at x, y that lies in the clip; false
// when none does.
bool ClipBlock(const RECT& clip, int x, int y, int width, int height, RECT* out) {
  // An empty intersection comes back as FALSE, so a block that lies wholly outside the clip is
  // skipped by the callers.
  const RECT block{x, y, x + width, y + height};
  return IntersectRect(out, &block, &clip) != FALSE;
}

}  // namespace

Canvas BitmapCanvas(BitmapObject& bitmap) {
  Canvas canvas;
  unsigned char* bits = bitmap.Bits();
  // A bitmap without pixel memory gives the default canvas, which Empty() reports, so every
  // painter does nothing on it.
  if (bits == nullptr) return canvas;
  // Bitmap rows are stored bottom row first, so top points at the last stored row and the stride
  // is negated. With height 4 and stride 12, top is bits + 36 and Row(3) is bits.
  canvas.stride = -static_cast<std::ptrdiff_t>(bitmap.Stride());
  canvas.top = bits + static_cast<std::ptrdiff_t>(bitmap.Height() - 1) * bitmap.Stride();
  canvas.width = bitmap.Width();
  canvas.height = bitmap.Height();
  canvas.bitsPerPixel = bitmap.BitsPerPixel();
  return canvas;
}

Canvas DibCanvas(const void* bits, int width, int height) {
  Canvas canvas;
  // A height of 0 or a width that is not positive gives an empty canvas.
  if (bits == nullptr || width <= 0 || height == 0) return canvas;
  // Rows are padded to a multiple of 4 bytes: width 5 gives (120 + 31) / 32 * 4 = 16 bytes, one
  // more than its 15 bytes of pixels.
  const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(width) * 24 + 31) / 32 * 4;
  // The canvas is only read from: the bits stay the caller's.
  auto* base = static_cast<unsigned char*>(const_cast<void*>(bits));
  canvas.width = width;
  // A positive height means bottom-up rows, as in BitmapCanvas. A negative height means top-down
  // rows, and its magnitude is the height.
  if (height > 0) {
    canvas.height = height;
    canvas.stride = -stride;
    canvas.top = base + static_cast<std::ptrdiff_t>(height - 1) * stride;
  } else {
    canvas.height = -height;
    canvas.stride = stride;
    canvas.top = base;
  }
  return canvas;
}

bool IsLightColour(COLORREF colour) {
  // The weights sum to 1000, so integer arithmetic suffices and white reaches 255000. RGB(128,
  // 128, 128) gives 128000 and counts as light; RGB(127, 127, 127) gives 127000 and does not.
  const unsigned luminance =
      299 * GetRValue(colour) + 587 * GetGValue(colour) + 114 * GetBValue(colour);
  return luminance >= 128 * 1000;
}

void FillArea(const Canvas& canvas, const RECT& clip, RECT area, COLORREF colour) {
  RECT part;
  if (canvas.Empty() || !IntersectRect(&part, &area, &clip)) return;
  const int width = part.right - part.left;
  // On a 1-bit canvas the colour collapses to white or black, and bits are set one at a time
  // because pixels share bytes.
  if (canvas.bitsPerPixel == 1) {
    const bool on = IsLightColour(colour);
    for (int y = part.top; y < part.bottom; ++y) {
      unsigned char* row = canvas.Row(y);
      for (int x = part.left; x < part.right; ++x) SetBit(row, x, on);
    }
    return;
  }
  // The first row pixel by pixel, the others copied from it.
  const Bgr bgr = ToBgr(colour);
  unsigned char* first = canvas.Row(part.top) + part.left * kBytesPerPixel;
  for (int x = 0; x < width; ++x) {
    first[kBytesPerPixel * x] = bgr.b;
    first[kBytesPerPixel * x + 1] = bgr.g;
    first[kBytesPerPixel * x + 2] = bgr.r;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  // Each further row is a memcpy of rowBytes from the first row, so the colour is split into bytes
  // only once for the whole area.
  for (int y = part.top + 1; y < part.bottom; ++y) {
    std::memcpy(canvas.Row(y) + part.left * kBytesPerPixel, first, rowBytes);
  }
}

void PutPixel(const Canvas& canvas, const RECT& clip, int x, int y, COLORREF colour) {
  // Drawn as a one-pixel area, so FillArea's clipping and 1-bit handling apply, and nothing is
  // written outside the clip.
  FillArea(canvas, clip, RECT{x, y, x + 1, y + 1}, colour);
}

bool ReadPixel(const Canvas& canvas, const RECT& clip, int x, int y, COLORREF* colour) {
  // When false is returned, *colour is left untouched. A 1-bit pixel reads back as pure white or
  // pure black.
  if (canvas.Empty() || !PtInRect(&clip, POINT{x, y})) return false;
  const unsigned char* row = canvas.Row(y);
  if (canvas.bitsPerPixel == 1) {
    *colour = GetBit(row, x) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  } else {
    const unsigned char* p = row + x * kBytesPerPixel;
    *colour = RGB(p[2], p[1], p[0]);
  }
  return true;
}

void InvertPixel(const Canvas& canvas, const RECT& clip, int x, int y) {
  if (canvas.Empty() || !PtInRect(&clip, POINT{x, y})) return;
  unsigned char* row = canvas.Row(y);
  if (canvas.bitsPerPixel == 1) {
    SetBit(row, x, !GetBit(row, x));
    return;
  }
  unsigned char* p = row + x * kBytesPerPixel;
  // Each byte is complemented, so RGB(10, 20, 30) becomes RGB(245, 235, 225).
  for (int k = 0; k < kBytesPerPixel; ++k) p[k] = static_cast<unsigned char>(~p[k]);
}

void BlendCoverage(const Canvas& canvas, const RECT& clip, int x, int y,
                   const unsigned char* coverage, int pitch, int width, int height,
                   COLORREF colour) {
  RECT part;
  if (canvas.Empty() || coverage == nullptr || !ClipBlock(clip, x, y, width, height, &part)) {
    return;
  }
  const Bgr bgr = ToBgr(colour);
  // The white-or-black choice is made once for the whole block and used only on 1-bit canvases.
  const bool on = IsLightColour(colour);
  for (int row = part.top; row < part.bottom; ++row) {
    // The mask is indexed from the block's own corner x, y. Clipped-away top rows or left columns
    // therefore skip into the mask instead of shifting it.
    const unsigned char* mask = coverage + static_cast<std::ptrdiff_t>(row - y) * pitch;
    unsigned char* out = canvas.Row(row);
    if (canvas.bitsPerPixel == 1) {
      for (int col = part.left; col < part.right; ++col) {
        // A mask byte below 128 leaves the bit unchanged.
        if (mask[col - x] >= 128) SetBit(out, col, on);
      }
      continue;
    }
    for (int col = part.left; col < part.right; ++col) {
      const unsigned alpha = mask[col - x];
      unsigned char* p = out + col * kBytesPerPixel;
      p[0] = Mix(p[0], bgr.b, alpha);
      p[1] = Mix(p[1], bgr.g, alpha);
      p[2] = Mix(p[2], bgr.r, alpha);
    }
  }
}

void BlendArgb(const Canvas& canvas, const RECT& clip, int x, int y, const std::uint32_t* pixels,
               int width, int height) {
  RECT part;
  if (canvas.Empty() || pixels == nullptr || !ClipBlock(clip, x, y, width, height, &part)) {
    return;
  }
  for (int row = part.top; row < part.bottom; ++row) {
    // Source rows are width pixels apart, since there is no separate pitch. Like the mask above,
    // they are indexed from the block's corner.
    const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(row - y) * width;
    unsigned char* out = canvas.Row(row);
    for (int col = part.left; col < part.right; ++col) {
      const std::uint32_t argb = in[col - x];
      // Alpha is the top byte: 0x80FF0000 gives alpha 128 and red 255, which blends half red over
      // the pixel.
      const unsigned alpha = argb >> 24;
      const unsigned red = (argb >> 16) & 0xFFu;
      const unsigned green = (argb >> 8) & 0xFFu;
      const unsigned blue = argb & 0xFFu;
      if (canvas.bitsPerPixel == 1) {
        // An alpha from 128 up sets the bit to this pixel's own light or dark value; a lower alpha
        // leaves the bit as it was.
        if (alpha >= 128) SetBit(out, col, IsLightColour(RGB(red, green, blue)));
        continue;
      }
      unsigned char* p = out + col * kBytesPerPixel;
      p[0] = Mix(p[0], blue, alpha);
      p[1] = Mix(p[1], green, alpha);
      p[2] = Mix(p[2], red, alpha);
    }
  }
}

void CopyArea(const Canvas& dst, const RECT& clip, int dx, int dy, const Canvas& src, int sx,
              int sy, int width, int height) {
  if (dst.Empty() || src.Empty()) return;
  // Cut the block to the source's pixels, moving the destination along.
  RECT from;
  const RECT block{sx, sy, sx + width, sy + height};
  const RECT srcBounds = src.Bounds();
  if (!IntersectRect(&from, &block, &srcBounds)) return;
  // Moving the destination by as much as the source was cut keeps the pixels paired up. For
  // example, sx = -3 with dx = 10 becomes from.left 0 and dx 13.
  dx += from.left - sx;
  dy += from.top - sy;
  RECT to;
  if (!ClipBlock(clip, dx, dy, from.right - from.left, from.bottom - from.top, &to)) return;
  // The clip may trim the destination's left or top edge, and the source start moves by the same
  // amount.
  sx = from.left + (to.left - dx);
  sy = from.top + (to.top - dy);
  const int w = to.right - to.left;
  const int h = to.bottom - to.top;

  // A block that may overlap itself is copied out first.
  if (dst.top == src.top) {
    // Canvases with the same top pointer are treated as one memory. The temporary canvas has tight
    // top-down rows; w = 10 at 1 bit gives (10 + 7) / 8 = 2 bytes per row.
    const std::ptrdiff_t stride = src.bitsPerPixel == 1 ? (w + 7) / 8 : w * kBytesPerPixel;
    std::vector<unsigned char> copy(static_cast<std::size_t>(stride) * h);
    Canvas temporary{copy.data(), stride, w, h, src.bitsPerPixel};
    // Both nested calls see different top pointers, so they take the direct path below. In the
    // second call, the block already lies within the clip and passes through it unchanged.
    CopyArea(temporary, temporary.Bounds(), 0, 0, src, sx, sy, w, h);
    CopyArea(dst, clip, to.left, to.top, temporary, 0, 0, w, h);
    return;
  }

  for (int row = 0; row < h; ++row) {
    const unsigned char* in = src.Row(sy + row);
    unsigned char* out = dst.Row(to.top + row);
    // Between two 24-bit canvases each row is a single byte copy.
    if (src.bitsPerPixel == 24 && dst.bitsPerPixel == 24) {
      std::memcpy(out + to.left * kBytesPerPixel, in + sx * kBytesPerPixel,
                  static_cast<std::size_t>(w) * kBytesPerPixel);
    } else if (src.bitsPerPixel == 1 && dst.bitsPerPixel == 24) {
      for (int col = 0; col < w; ++col) {
        const unsigned char value = GetBit(in, sx + col) ? 255 : 0;
        // A 1-bit source pixel becomes 0 or 255 in all three bytes, which is black or white.
        std::memset(out + (to.left + col) * kBytesPerPixel, value, kBytesPerPixel);
      }
    } else if (src.bitsPerPixel == 24) {
      for (int col = 0; col < w; ++col) {
        const unsigned char* p = in + (sx + col) * kBytesPerPixel;
        SetBit(out, to.left + col, IsLightColour(RGB(p[2], p[1], p[0])));
      }
    } else {
      // Bits are copied one by one, since the source and destination columns need not share the
      // same position within a byte.
      for (int col = 0; col < w; ++col) SetBit(out, to.left + col, GetBit(in, sx + col));
    }
  }
}
