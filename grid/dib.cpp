/*
 * Turns engine RGB images into 24-bit DIB sections. ToDibLayout builds a malloc'ed buffer in DIB
 * layout, CreateDibFromBits makes a blank section through CreateDibSection24 and copies a buffer
 * into it, and MakeDibSection chains the two, then hands the buffer to the caller or frees it.
 */
#include "grid/dib.h"

#include <cstdlib>
#include <cstring>

#include "platform/exception.h"

bool ToDibLayout(unsigned char** buffer, const RgbImage& image) {
  const std::size_t stride = DibStride(image.width);
  const auto height = static_cast<std::size_t>(image.height > 0 ? image.height : 0);
  // Refuses a stride-times-height product that would wrap around size_t, raising the memory
  // exception rather than allocating too small a buffer.
  if (height != 0 && stride > SIZE_MAX / height) AfxThrowMemoryException();
  // One byte at least, so that an empty image still gives a buffer of its own.
  const std::size_t bytes = stride * height;
  auto* out = static_cast<unsigned char*>(std::malloc(bytes != 0 ? bytes : 1));
  if (out == nullptr) AfxThrowMemoryException();

  const std::size_t sourceStride = static_cast<std::size_t>(kBytesPerPixel) * image.width;
  for (std::size_t k = 0; k < height; ++k) {
    // Output row k takes source row height - 1 - k: with height 3, DIB row 0 is the image's row 2,
    // its bottom row.
    const unsigned char* source = image.pixels + (height - 1 - k) * sourceStride;
    unsigned char* target = out + k * stride;
    for (std::int32_t x = 0; x < image.width; ++x) {
      // Red and blue trade places: source bytes R, G, B land as B, G, R.
      target[0] = source[2];
      target[1] = source[1];
      target[2] = source[0];
      source += kBytesPerPixel;
      target += kBytesPerPixel;
    }
  }
  *buffer = out;
  return true;
}

HBITMAP CreateDibSection24(std::int32_t width, std::int32_t height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

HBITMAP CreateDibFromBits(const unsigned char* bits, std::int32_t width, std::int32_t height) {
  void* sectionBits = nullptr;
  HBITMAP bitmap = CreateDibSection24(width, height, &sectionBits);
  if (bitmap == nullptr || sectionBits == nullptr) return bitmap;
  // Copies whole padded rows: width 5 gives a 16-byte stride (15 rounded up), so height 2 copies
  // 32 bytes, the size ToDibLayout allocates.
  std::memcpy(sectionBits, bits, DibStride(width) * static_cast<std::size_t>(height));
  return bitmap;
}

HBITMAP MakeDibSection(const RgbImage& image, unsigned char** dibBits) {
  unsigned char* buffer = nullptr;
  ToDibLayout(&buffer, image);
  HBITMAP bitmap = CreateDibFromBits(buffer, image.width, image.height);
  if (dibBits != nullptr) {
    *dibBits = buffer;
  } else {
    std::free(buffer);
  }
  return bitmap;
}
