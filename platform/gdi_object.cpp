/*
 * Keeps the handle table for drawing objects: ordinary objects go into one set and stock objects
 * into another, and a handle is live only while its address is in one of them. Each lookup checks
 * that membership before the pointer is used, so a stale or made-up handle gives null.
 * DeleteObject takes an object out of the ordinary set and deletes it, while stock objects stay
 * until the program ends and StockObjects frees them. The bitmap creators check format and size
 * with SizeFits before MakeBitmap allocates, and the failure hook can make MakeBitmap give null
 * before anything is allocated.
 */
#include "platform/gdi_object.h"

#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>

#include "platform/dc_internal.h"

namespace {

// A function-local static, so the set exists on first use from any caller; objects still in it
// when the program ends are not deleted by it.
std::unordered_set<GdiObject*>& Registry() {
  static std::unordered_set<GdiObject*> registry;
  return registry;
}

// Stock objects are never deleted; the set owns them until the program ends.
struct StockObjects {
  std::unordered_set<GdiObject*> objects;
  StockObjects() = default;
  StockObjects(const StockObjects&) = delete;
  StockObjects& operator=(const StockObjects&) = delete;
  ~StockObjects() {
    for (GdiObject* object : objects) delete object;
  }
};

std::unordered_set<GdiObject*>& Stock() {
  static StockObjects stock;
  return stock.objects;
}

// Empty until SetBitmapFailureHook is called, so by default creation goes ahead.
BitmapFailureHook& FailureHook() {
  static BitmapFailureHook hook;
  return hook;
}

// Rows of a device-independent bitmap are padded to whole 32-bit words.
long long StrideOf(long long width, long long bitsPerPixel) {
  // Bits per row rounded up to a whole word, then turned into bytes: a width of 3 at 24 bits is 72
  // bits, (72 + 31) / 32 = 3 words, 12 bytes; a width of 33 at 1 bit is (33 + 31) / 32 = 2 words,
  // 8 bytes.
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// True when a bitmap of this size can be made: at least 1 x 1, its pixels
// within kMaxBitmapBytes and its row length within a LONG (GetObject reports
// it as one). Every product is taken in 64 bits from values below 2^31, so
// none can wrap.
bool SizeFits(LONG width, LONG height, int bitsPerPixel) {
  // A negative height also fails here, so only bottom-row-first bitmaps are made.
  if (width < 1 || height < 1) return false;
  const long long stride = StrideOf(width, bitsPerPixel);
  if (stride > std::numeric_limits<LONG>::max()) return false;
  return stride * height <= kMaxBitmapBytes;
}

// The bitmap, registered, or null when the failure hook refuses it or the
// memory is not there.
HBITMAP MakeBitmap(int width, int height, int bitsPerPixel) {
  // The hook is asked before anything is allocated, so a refused bitmap costs nothing.
  if (const BitmapFailureHook& hook = FailureHook(); hook && hook(width, height)) return nullptr;
  try {
    // A bad_alloc from the object or from its pixel vector turns into a null handle.
    return static_cast<HBITMAP>(RegisterGdiObject(new BitmapObject(width, height, bitsPerPixel)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

BitmapObject::BitmapObject(int width, int height, int bitsPerPixel)
    : m_width(width), m_height(height), m_bitsPerPixel(bitsPerPixel) {
  // Stride() reads m_width and m_bitsPerPixel, which the initialiser list has already set.
  m_bits.assign(static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(height), 0);
}

int BitmapObject::Stride() const { return static_cast<int>(StrideOf(m_width, m_bitsPerPixel)); }

HGDIOBJ RegisterGdiObject(GdiObject* object) {
  if (object == nullptr) return nullptr;
  Registry().insert(object);
  return object;
}

HGDIOBJ RegisterStockGdiObject(GdiObject* object) {
  if (object == nullptr) return nullptr;
  Stock().insert(object);
  return object;
}

bool IsStockGdiObject(HGDIOBJ handle) {
  return handle != nullptr && Stock().count(static_cast<GdiObject*>(handle)) != 0;
}

// The address is only compared with the sets' members and never dereferenced here, so a dangling
// handle is answered with null.
GdiObject* LookupGdiObject(HGDIOBJ handle) {
  auto* object = static_cast<GdiObject*>(handle);
  if (object == nullptr) return nullptr;
  return Registry().count(object) != 0 || Stock().count(object) != 0 ? object : nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) {
  // Checked before the selection test, so a stock object gets TRUE even when it is selected into a
  // context.
  if (IsStockGdiObject(handle)) return TRUE;
  GdiObject* object = LookupGdiObject(handle);
  // An object still selected into a device context stays registered and alive.
  if (object == nullptr || IsSelectedIntoDeviceContext(handle)) return FALSE;
  Registry().erase(object);
  delete object;
  return TRUE;
}

int LiveGdiObjectCount() { return static_cast<int>(Registry().size()); }

// width and height are written on every path, so neither pointer may be null.
BOOL GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  const auto* object = dynamic_cast<const BitmapObject*>(LookupGdiObject(bitmap));
  *width = object != nullptr ? object->Width() : 0;
  *height = object != nullptr ? object->Height() : 0;
  return object != nullptr ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Device-independent bitmaps

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT /*usage*/, void** bits,
                         void* /*section*/, DWORD /*offset*/) {
  // Cleared first, so every failing return below leaves *bits null.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
      header.biBitCount != 24 || header.biCompression != BI_RGB ||
      !SizeFits(header.biWidth, header.biHeight, 24)) {
    return nullptr;
  }
  HBITMAP bitmap = MakeBitmap(header.biWidth, header.biHeight, 24);
  // Bits() points into the vector the bitmap owns; it stays valid until DeleteObject destroys the
  // bitmap.
  if (bitmap != nullptr && bits != nullptr) {
    *bits = static_cast<BitmapObject*>(LookupGdiObject(bitmap))->Bits();
  }
  return bitmap;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24)) return nullptr;
  const int depth = static_cast<int>(bitsPerPixel);
  if (!SizeFits(width, height, depth)) return nullptr;
  HBITMAP bitmap = MakeBitmap(width, height, depth);
  if (bitmap != nullptr && bits != nullptr) {
    auto* object = static_cast<BitmapObject*>(LookupGdiObject(bitmap));
    // Reads Stride() x height bytes from bits: a 3 x 2 bitmap at 24 bits reads 12 x 2 = 24 bytes,
    // so the caller's buffer must be that large.
    std::memcpy(object->Bits(), bits,
                static_cast<std::size_t>(object->Stride()) * static_cast<std::size_t>(height));
  }
  return bitmap;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
  auto* bitmap = dynamic_cast<BitmapObject*>(LookupGdiObject(object));
  // Only bitmaps can be described; a pen or brush handle gives 0, as does a buffer smaller than
  // BITMAP.
  if (bitmap == nullptr || buffer == nullptr || size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP description;
  description.bmType = 0;
  description.bmWidth = bitmap->Width();
  description.bmHeight = bitmap->Height();
  description.bmWidthBytes = bitmap->Stride();
  description.bmPlanes = 1;
  description.bmBitsPixel = static_cast<WORD>(bitmap->BitsPerPixel());
  description.bmBits = bitmap->Bits();
  std::memcpy(buffer, &description, sizeof description);
  return static_cast<int>(sizeof description);
}

// Passing an empty hook lets creation go ahead again.
void SetBitmapFailureHook(BitmapFailureHook hook) { FailureHook() = std::move(hook); }
