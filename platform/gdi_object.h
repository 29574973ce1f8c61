// Drawing objects (bitmaps, later pens, brushes and fonts) and their handles.
//
// A drawing object is a heap object derived from GdiObject; its handle is the
// object's address, known to a registry so that DeleteObject can tell a live
// handle from a stale or made-up one.
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

class GdiObject {
 public:
  GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  virtual ~GdiObject() = default;
};

// A bitmap: width x height pixels of bitsPerPixel (1 or 24) in rows of
// Stride() bytes (a multiple of 4), bottom row first, as a device-independent
// bitmap keeps them. A bitmap made with just a size has no pixels.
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

// The object behind a live handle, or null.
GdiObject* LookupGdiObject(HGDIOBJ handle);

// Destroys the object; FALSE for null or a handle that is not live.
BOOL DeleteObject(HGDIOBJ handle);

// Number of live drawing objects, for leak checks in tests.
int LiveGdiObjectCount();
