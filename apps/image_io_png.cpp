// PNG through libpng's simplified interface, which keeps libpng's longjmp
// error handling inside the library and reports failures as return values.
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "apps/image_io_codecs.h"

namespace image_io {

LoadStatus DecodePng(std::FILE* file, int maxSide, Decoded* decoded, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file)) {
    *error = std::string("corrupt or unsupported PNG: ") + png.message;
    return LoadStatus::kUnreadable;
  }
  // A 16-bit file that states no gamma is taken as sRGB like an 8-bit one,
  // so that its samples are scaled to 8 bits rather than gamma-encoded.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const LoadStatus size = CheckSize(png.width, png.height, maxSide, error);
  if (size != LoadStatus::kOk) {
    png_image_free(&png);
    return size;
  }
  // With an alpha channel (or a transparent colour), read RGBA and keep the
  // colour values as stored; otherwise read RGB directly.
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const std::size_t pixels = static_cast<std::size_t>(png.width) * png.height;
  RgbImage& image = decoded->image;
  unsigned char* buffer = nullptr;
  if (alpha) {
    buffer = static_cast<unsigned char*>(std::malloc(pixels * 4));
    if (buffer == nullptr) {
      *error = "not enough memory for the image";
      png_image_free(&png);
      return LoadStatus::kUnreadable;
    }
  } else {
    if (!AllocatePixels(png.width, png.height, &image, error)) {
      png_image_free(&png);
      return LoadStatus::kUnreadable;
    }
    buffer = image.pixels;
  }
  if (!png_image_finish_read(&png, nullptr, buffer, 0, nullptr)) {
    *error = std::string("corrupt or truncated PNG: ") + png.message;
    png_image_free(&png);
    if (alpha) std::free(buffer);
    ReleasePixels(&image);
    return LoadStatus::kUnreadable;
  }
  if (alpha) {
    // Pack RGBA into RGB in place: the write position never passes the read
    // position. Then give back the alpha channel's share of the buffer.
    for (std::size_t k = 0; k < pixels; ++k) {
      buffer[3 * k + 0] = buffer[4 * k + 0];
      buffer[3 * k + 1] = buffer[4 * k + 1];
      buffer[3 * k + 2] = buffer[4 * k + 2];
    }
    void* shrunk = std::realloc(buffer, pixels * 3);
    image.pixels = static_cast<unsigned char*>(shrunk != nullptr ? shrunk : buffer);
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.byteSize = static_cast<std::uint32_t>(pixels * 3);
  }
  return LoadStatus::kOk;
}

bool EncodePng(std::FILE* file, const RgbImage& image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_stdio(&png, file, 0, image.pixels, 0, nullptr)) {
    *error = std::string("PNG encoder failed: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace image_io
