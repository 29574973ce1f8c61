// PNG reading through libpng's simplified interface, which keeps libpng's
// longjmp error handling inside the library and reports failures as return
// values; writing through the full interface, for its compression settings,
// with the jump kept inside the encoder.
// Before the pixels, the chunks are walked by their lengths: a file that
// ends before IEND is truncated, and the compressed data must be enough for
// the pixels the header announces.
#include <png.h>
#include <zlib.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/image_io_codecs.h"

namespace image_io {
namespace {

// What the chunks of a PNG file say about its pixel data, read from their
// headers alone.
struct ChunkSurvey {
  bool complete = false;          // the chunks reach IEND within the file
  int bitsPerPixel = 1;           // from IHDR
  std::uint64_t imageData = 0;    // bytes of IDAT data, the compressed pixels
};

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// Walks the chunks from the signature to IEND by their lengths, reading
// only their headers (and IHDR).
ChunkSurvey SurveyChunks(std::FILE* file, std::uint64_t fileSize) {
  ChunkSurvey survey;
  std::uint64_t at = 8;
  while (at + 12 <= fileSize) {
    unsigned char header[8];
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, file) != sizeof header) {
      break;
    }
    const std::uint64_t length = BigEndian32(header);
    const std::uint64_t end = at + 12 + length;  // length, type, data, CRC
    if (end > fileSize) break;
    if (std::memcmp(header + 4, "IHDR", 4) == 0 && length == 13) {
      unsigned char data[13];
      if (std::fread(data, 1, sizeof data, file) != sizeof data) break;
      static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
      const int channels = data[9] < 7 ? kChannels[data[9]] : 0;
      survey.bitsPerPixel = std::max(1, data[8] * channels);
    } else if (std::memcmp(header + 4, "IDAT", 4) == 0) {
      survey.imageData += length;
    } else if (std::memcmp(header + 4, "IEND", 4) == 0) {
      survey.complete = true;
      break;
    }
    at = end;
  }
  return survey;
}

// Deflate, the only compression PNG has, makes at most 1032 bytes of a
// single byte of data: a 258-byte match coded in two bits.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

}  // namespace

LoadStatus DecodePng(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                     std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file)) {
    *error = std::feof(file) != 0 ? std::string("truncated PNG: the file ends inside its headers")
                                  : std::string("corrupt or unsupported PNG: ") + png.message;
    return LoadStatus::kUnreadable;
  }
  // A 16-bit file that states no gamma is taken as sRGB like an 8-bit one,
  // so that its samples are scaled to 8 bits rather than gamma-encoded.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const LoadStatus size = CheckSize(png.width, png.height, request, error);
  if (size != LoadStatus::kOk) {
    png_image_free(&png);
    return size;
  }
  // libpng reads through the FILE exactly as far as it needs: it stopped at
  // the first IDAT chunk's header and goes on from there.
  const off_t resume = ftello(file);
  const ChunkSurvey survey = SurveyChunks(file, request.fileSize);
  if (!survey.complete) {
    *error = "truncated PNG: the file ends before its last chunk";
    png_image_free(&png);
    return LoadStatus::kUnreadable;
  }
  const std::uint64_t rowBytes =
      1 + (static_cast<std::uint64_t>(png.width) * survey.bitsPerPixel + 7) / 8;
  if (rowBytes * png.height > kDeflateMaxRatio * (survey.imageData + 1)) {
    *error = CannotHold("PNG", survey.imageData, png.width, png.height);
    png_image_free(&png);
    return LoadStatus::kUnreadable;
  }
  decoded->width = static_cast<int>(png.width);
  decoded->height = static_cast<int>(png.height);
  if (request.mode == ReadMode::kHeaders || resume < 0 || fseeko(file, resume, SEEK_SET) != 0) {
    png_image_free(&png);
    if (request.mode == ReadMode::kHeaders) return LoadStatus::kOk;
    *error = std::string("cannot read the PNG: ") + std::strerror(errno);
    return LoadStatus::kUnreadable;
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
    *error = std::feof(file) != 0 ? std::string("truncated PNG: the file ends early")
                                  : std::string("corrupt PNG: ") + png.message;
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

// libpng's own error handling jumps; it stays inside this function.
void PngWriteError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}

void PngWriteWarning(png_structp, png_const_charp) {}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, file) != length) png_error(png, "cannot write the file");
}

void PngFlush(png_structp) {}

bool EncodePng(std::FILE* file, const RgbImage& image, std::string* error) {
  std::string reason;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, PngWriteError, PngWriteWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "PNG encoder failed: not enough memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    *error = "PNG encoder failed: " + reason;
    return false;
  }
  png_set_write_fn(png, file, PngWriteData, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Measured on a 9603 x 6403 panorama (bench/codec_bench.cpp): the Paeth
  // filter alone with run-length deflate at level 1 writes about 7 times
  // faster than libpng's defaults (level 6, every filter tried per row) for
  // a file about 3 % larger. PNG is lossless either way.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace image_io
