// Drawing objects (bitmaps, pens, brushes) and their handles.
//
// A drawing object is a heap object derived from GdiObject; its handle is the
// object's address, known to a registry so that DeleteObject can tell a live
// handle from a stale or made-up one. Stock objects (GetStockObject,
// platform/gdi.h) are registered for good: DeleteObject leaves them alone and
// LiveGdiObjectCount does not count them.
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;

// A colour as 0x00BBGGRR.
using COLORREF = DWORD;
constexpr COLORREF RGB(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF colour) { return colour & 0xFFu; }
constexpr unsigned GetGValue(COLORREF colour) { return (colour >> 8) & 0xFFu; }
constexpr unsigned GetBValue(COLORREF colour) { return (colour >> 16) & 0xFFu; }

class GdiObject {
 public:
  GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  virtual ~GdiObject() = default;
};

// A bitmap: width x height pixels of bitsPerPixel (1 or 24) in rows of
// Stride() bytes (a multiple of 4), bottom row first, as a device-independent
// bitmap keeps them: 24-bit pixels as blue, green, red bytes; 1-bit pixels
// leftmost in the most significant bit, 0 black and 1 white. A bitmap made
// with just a size has no pixels.
class BitmapObject : public GdiObject {
 public:
  BitmapObject(int width, int height) : m_width(width), m_height(height) {}
  // With pixels, all 0. The size is the caller's to check, as CreateBitmap
  // and CreateDIBSection do.
  BitmapObject(int width, int height, int bitsPerPixel);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int BitsPerPixel() const { return m_bitsPerPixel; }
  int Stride() const;
  unsigned char* Bits() { return m_bits.empty() ? nullptr : m_bits.data(); }
  const unsigned char* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }

 private:
  int m_width;
  int m_height;
  int m_bitsPerPixel = 24;
  std::vector<unsigned char> m_bits;
};

// Pen styles: a solid line, or none at all.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// A pen: its style, its width in pixels (0 draws as 1) and its colour.
class PenObject : public GdiObject {
 public:
  PenObject(int style, int width, COLORREF colour)
      : m_style(style), m_width(width), m_colour(colour) {}
  int Style() const { return m_style; }
  int Width() const { return m_width < 1 ? 1 : m_width; }
  COLORREF Colour() const { return m_colour; }
  bool Draws() const { return m_style != PS_NULL; }

 private:
  int m_style;
  int m_width;
  COLORREF m_colour;
};

// A solid brush, or the null brush that paints nothing.
class BrushObject : public GdiObject {
 public:
  BrushObject() = default;
  explicit BrushObject(COLORREF colour) : m_colour(colour), m_paints(true) {}
  COLORREF Colour() const { return m_colour; }
  bool Paints() const { return m_paints; }

 private:
  COLORREF m_colour = 0;
  bool m_paints = false;
};

// The size of a live bitmap; FALSE (and 0 x 0) otherwise.
BOOL GetBitmapSize(HBITMAP bitmap, int* width, int* height);

// ---------------------------------------------------------------------------
// Device-independent bitmaps

struct BITMAPINFOHEADER {
  DWORD biSize = 0;  // 40
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: bottom row first
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  unsigned char rgbBlue = 0;
  unsigned char rgbGreen = 0;
  unsigned char rgbRed = 0;
  unsigned char rgbReserved = 0;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// What GetObject tells of a bitmap.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// A 24-bit bitmap section from a 40-byte header with positive height, one
// plane, 24 bits and BI_RGB (null for anything else, for a size below 1 x 1,
// or when creation fails); *bits (when bits is not null) is set to its
// pixels, or to null on failure. The device context, the file mapping and
// the offset are not used.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);

// A bitmap of planes x bitsPerPixel = 1 x 1 (monochrome) or 1 x 24, its
// pixels all 0 (bits, when not null, are copied in: rows of Stride() bytes,
// bottom row first). Null for other formats or a size below 1 x 1.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);

// Neither of the two above makes a bitmap whose pixels take more than
// kMaxBitmapBytes (2 GiB): sizes are checked in 64 bits before anything is
// allocated, so no product can wrap.
constexpr long long kMaxBitmapBytes = 1LL << 31;

// Copies the description of a bitmap into buffer (at most size bytes, which
// must be at least sizeof(BITMAP)); returns the bytes written, 0 for a handle
// that is not a live bitmap or a buffer too small.
int GetObject(HGDIOBJ object, int size, void* buffer);

// Tests make bitmap creation fail with this: while the hook answers true,
// CreateDIBSection and CreateBitmap give null. An empty hook lets them be.
using BitmapFailureHook = std::function<bool(int width, int height)>;
void SetBitmapFailureHook(BitmapFailureHook hook);

// Registers object (taking ownership) and returns its handle.
HGDIOBJ RegisterGdiObject(GdiObject* object);
// Registers a stock object: it lives as long as the program.
HGDIOBJ RegisterStockGdiObject(GdiObject* object);
bool IsStockGdiObject(HGDIOBJ handle);

// The object behind a live handle, or null.
GdiObject* LookupGdiObject(HGDIOBJ handle);

// Destroys the object; FALSE for null, a handle that is not live, or an
// object that is selected into a device context (it stays). A stock object
// stays too, and the answer is TRUE.
BOOL DeleteObject(HGDIOBJ handle);

// Number of live drawing objects that are not stock objects, for leak checks
// in tests.
int LiveGdiObjectCount();
