// Image files of the reference host: reading into and writing from engine
// images through Debian's codec libraries (libjpeg-turbo, libpng, libtiff,
// stb_image for BMP), with the camera data from a JPEG's EXIF block (read
// by libexif) or a TIFF's EXIF directory (read by libtiff).
//
// Reading recognises the format by the file's content; writing chooses it by
// the extension (.jpg/.jpeg, .png, .tif/.tiff, .bmp). Every image comes out
// as packed 24-bit RGB, upright as a photo viewer shows it: 16-bit, grey and
// palette images are converted, an alpha channel is dropped (the colour
// values are kept as stored), and the orientation recorded in the file (EXIF
// for JPEG, the Orientation tag for TIFF) is applied.
//
// Each library's error model stays inside this module: a truncated, corrupt
// or unsupported file is a returned error with a message, never a crash, an
// exception, a message on stderr or a half image.
#pragma once

#include <string>

#include "apps/exif.h"
#include "engine/image.h"

enum class LoadStatus {
  kOk,
  kUnreadable,  // missing, foreign, damaged or unsupported file, or no memory
  kTooLarge,    // the header announces a size beyond the limits
};

struct LoadOptions {
  // The longest side accepted, checked against the file's header before any
  // pixel is decoded; 0 for no limit beyond the engine's (32-bit byte sizes).
  int maxSide = 0;
};

// What the file says besides its pixels.
struct ImageFileFacts {
  int storedWidth = 0;   // the size as stored, before the orientation
  int storedHeight = 0;
  int orientation = 1;   // the orientation applied, 1 to 8 as in EXIF
  ExifFacts exif;        // present only for files with EXIF data (or a TIFF Model tag)
};

// Reads an image file into a new upright 24-bit image whose pixels the
// caller frees with free(). facts may be null. On any status but kOk the
// image is left as it was and error says why.
LoadStatus ReadImageFile(const std::string& path, const LoadOptions& options, RgbImage* image,
                         ImageFileFacts* facts, std::string* error);

// ReadImageFile without limits or facts; true on success.
bool LoadImageFile(const std::string& path, RgbImage* image, std::string* error);

// Writes image in the format of the path's extension. The file is written
// under a temporary name in the target folder and renamed into place, so a
// failure leaves neither a partial file nor a changed one.
bool SaveImageFile(const std::string& path, const RgbImage& image, std::string* error);

// True when SaveImageFile knows the path's extension.
bool IsWritableImagePath(const std::string& path);

// Turns pixels stored with an EXIF/TIFF orientation (1 to 8) into the
// upright image, in a new pixel buffer from malloc that replaces the old one
// (5 to 8 swap width and height). False, with image unchanged, when memory is
// short. 1 and values outside 1 to 8 leave the image as it is.
bool ApplyOrientation(int orientation, RgbImage* image);
