// The decoders and encoders behind image_io.h, one file per library:
// image_io_jpeg.cpp (libjpeg-turbo, with libexif for the EXIF block),
// image_io_png.cpp (libpng), image_io_tiff.cpp (libtiff), image_io_bmp.cpp
// (stb_image and stb_image_write, and the run-length BMP layouts that
// stb_image does not read).
//
// Each keeps its library's error model to itself: whatever the library does
// on a bad file (longjmp, error callbacks, zero-filled reads), the function
// returns a status with a message, and never a partly decoded image.
//
// Every decoder works in the same order: the headers; the size checks of
// CheckSize; a check that the file's data can hold the pixels the headers
// announce (so a small file never makes it reserve a large image); then,
// unless only the headers were asked for, the pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/exif.h"
#include "apps/image_io.h"
#include "engine/image.h"

namespace image_io {

// What a decoder hands back: the pixels in the order the file stores them
// (rows top first as stored, before any orientation is applied) and what the
// file says about showing them.
struct Decoded {
  RgbImage image;       // pixels from malloc, owned by the caller on success
  int width = 0;        // the stored size, also when only the headers were read
  int height = 0;
  int orientation = 1;  // 1 to 8, meaning as in EXIF and TIFF
  ExifFacts exif;
};

enum class ReadMode { kHeaders, kPixels };

// What a decoder is asked for and the limits it works within.
struct DecodeRequest {
  ReadMode mode = ReadMode::kPixels;
  int maxSide = 0;                  // as LoadOptions
  std::uint64_t maxPixelBytes = 0;  // as LoadOptions
  std::uint64_t fileSize = 0;       // the whole file's size in bytes
};

// Checks the size a header announces, before any pixel is decoded: both
// sides positive, neither above maxSide (when it is not 0), the 24-bit image
// within the engine's 32-bit byte sizes and within maxPixelBytes (when it is
// not 0).
LoadStatus CheckSize(unsigned long long width, unsigned long long height,
                     const DecodeRequest& request, std::string* error);

// The message for a file whose data is too small for the pixels its header
// announces: "corrupt or truncated FORMAT: N bytes of data cannot hold the
// W x H pixels its header announces".
std::string CannotHold(const char* format, unsigned long long dataBytes, unsigned long long width,
                       unsigned long long height);

// Allocates image's pixels for a size that passed CheckSize.
bool AllocatePixels(unsigned long long width, unsigned long long height, RgbImage* image,
                    std::string* error);

// Frees image's pixels and clears it.
void ReleasePixels(RgbImage* image);

// Decoders: file is positioned at its start. With ReadMode::kPixels and
// kOk, decoded->image holds a complete 24-bit image; otherwise it holds no
// pixels, and on failure error says why.
LoadStatus DecodeJpeg(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                      std::string* error);
LoadStatus DecodePng(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                     std::string* error);
LoadStatus DecodeTiff(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                      std::string* error);
LoadStatus DecodeBmp(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                     std::string* error);

// Encoders: write the whole file to file (opened for reading and writing);
// false with error set when the library or the file fails.
bool EncodeJpeg(std::FILE* file, const RgbImage& image, std::string* error);
bool EncodePng(std::FILE* file, const RgbImage& image, std::string* error);
bool EncodeTiff(std::FILE* file, const RgbImage& image, std::string* error);
bool EncodeBmp(std::FILE* file, const RgbImage& image, std::string* error);

}  // namespace image_io
