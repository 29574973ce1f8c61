// The decoders and encoders behind image_io.h, one file per library:
// image_io_jpeg.cpp (libjpeg-turbo, with libexif for the EXIF block),
// image_io_png.cpp (libpng), image_io_tiff.cpp (libtiff), image_io_bmp.cpp
// (stb_image and stb_image_write).
//
// Each keeps its library's error model to itself: whatever the library does
// on a bad file (longjmp, error callbacks, zero-filled reads), the function
// returns a status with a message, and never a partly decoded image.
#pragma once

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
  int orientation = 1;  // 1 to 8, meaning as in EXIF and TIFF
  ExifFacts exif;
};

// Checks the size a header announces, before any pixel is decoded: both
// sides positive, neither above maxSide (when it is not 0), and the 24-bit
// image within the engine's 32-bit byte sizes.
LoadStatus CheckSize(unsigned long long width, unsigned long long height, int maxSide,
                     std::string* error);

// Allocates image's pixels for a size that passed CheckSize.
bool AllocatePixels(unsigned long long width, unsigned long long height, RgbImage* image,
                    std::string* error);

// Frees image's pixels and clears it.
void ReleasePixels(RgbImage* image);

// Decoders: file is positioned at its start. On kOk, decoded->image holds a
// complete 24-bit image; otherwise it holds no pixels and error says why.
LoadStatus DecodeJpeg(std::FILE* file, int maxSide, Decoded* decoded, std::string* error);
LoadStatus DecodePng(std::FILE* file, int maxSide, Decoded* decoded, std::string* error);
LoadStatus DecodeTiff(std::FILE* file, int maxSide, Decoded* decoded, std::string* error);
LoadStatus DecodeBmp(std::FILE* file, int maxSide, Decoded* decoded, std::string* error);

// Encoders: write the whole file to file (opened for reading and writing);
// false with error set when the library or the file fails.
bool EncodeJpeg(std::FILE* file, const RgbImage& image, std::string* error);
bool EncodePng(std::FILE* file, const RgbImage& image, std::string* error);
bool EncodeTiff(std::FILE* file, const RgbImage& image, std::string* error);
bool EncodeBmp(std::FILE* file, const RgbImage& image, std::string* error);

}  // namespace image_io
