// Image files of the reference host: reading into and writing from engine
// images through Debian's codec libraries (libjpeg-turbo, libpng, libtiff,
// stb_image for BMP but its run-length layouts, which are decoded here), with
// the camera data from a JPEG's EXIF block (read by libexif) or a TIFF's EXIF
// directory (read by libtiff).
//
// Reading recognises the format by the file's content; writing chooses it by
// the extension (.jpg/.jpeg, .png, .tif/.tiff, .bmp). Every image comes out
// as packed 24-bit RGB, upright as a photo viewer shows it: 16-bit, grey,
// palette and CMYK images are converted, an alpha channel is dropped (the
// colour values are kept as stored), and the orientation recorded in the
// file (EXIF for JPEG, the Orientation tag for TIFF) is applied.
//
// Each library's error model stays inside this module: a truncated, corrupt
// or unsupported file is a returned error with a message, never a crash, an
// exception, a message on stderr or a half image. Messages name what the
// file holds or lacks; the caller adds the file's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/exif.h"
#include "engine/image.h"

enum class LoadStatus {
  kOk,
  kUnreadable,  // missing, foreign, damaged, truncated or unsupported file, or no memory
  kTooLarge,    // the header announces a size beyond the limits
};

struct LoadOptions {
  // The longest side accepted, checked against the file's header before any
  // pixel is decoded; 0 for no limit beyond the engine's (32-bit byte sizes).
  int maxSide = 0;
  // The most memory the image's 24-bit pixels may take, in bytes, checked
  // the same way; 0 for no limit.
  std::uint64_t maxPixelBytes = 0;
};

// What the file says besides its pixels.
struct ImageFileFacts {
  int storedWidth = 0;   // the size as stored, before the orientation
  int storedHeight = 0;
  int orientation = 1;   // the orientation applied, 1 to 8 as in EXIF
  ExifFacts exif;        // present only for files with EXIF data (or a TIFF Model tag)

  // The size as shown, after the orientation (5 to 8 swap the sides).
  int UprightWidth() const { return orientation >= 5 ? storedHeight : storedWidth; }
  int UprightHeight() const { return orientation >= 5 ? storedWidth : storedHeight; }
};

// Reads an image file into a new upright 24-bit image whose pixels the
// caller frees with free(). facts may be null. On any status but kOk the
// image is left as it was and error says why.
//
// Only a regular file is opened: a folder, a device, a pipe, a socket or an
// empty file is refused with its own message before anything could block on
// it. The size the headers announce is checked against the options and
// against what the file's data can hold (a compressed format's densest
// coding), so that no decoder reserves memory its file cannot fill; a file
// that ends before its data does is reported as truncated.
LoadStatus ReadImageFile(const std::string& path, const LoadOptions& options, RgbImage* image,
                         ImageFileFacts* facts, std::string* error);

// What ReadImageFile would report about the file without decoding a pixel:
// its headers (size, orientation, camera facts), the same limits and the
// same checks that the file is complete and supported.
LoadStatus ReadImageFileFacts(const std::string& path, const LoadOptions& options,
                              ImageFileFacts* facts, std::string* error);

// ReadImageFile without limits or facts; true on success.
bool LoadImageFile(const std::string& path, RgbImage* image, std::string* error);

// Writes image in the format of the path's extension. The file is written
// under a temporary name in the target folder and renamed into place, so a
// failure leaves neither a partial file nor a changed one. When path is a
// symbolic link, the file it leads to is written (the link stays) and an
// existing file keeps its permissions.
//
// cancelled (when given) is asked before each piece of the file is written
// (at most some kilobytes apart); once it answers true the write stops, the
// temporary file is removed, and the result is false with error "the write
// was cancelled".
bool SaveImageFile(const std::string& path, const RgbImage& image, std::string* error,
                   const std::function<bool()>& cancelled = {});

// True when SaveImageFile knows the path's extension.
bool IsWritableImagePath(const std::string& path);

// Checks, before any work is done, that SaveImageFile could put an image at
// path: a known extension, a folder that exists and may be written, and a
// target (through symbolic links) that is either missing or a regular file
// that may be written and is none of inputs (compared by device and inode,
// so another name of an input is caught too). False with error set
// otherwise.
bool CheckOutputImagePath(const std::string& path, const std::vector<std::string>& inputs,
                          std::string* error);

// Turns pixels stored with an EXIF/TIFF orientation (1 to 8) into the
// upright image, in a new pixel buffer from malloc that replaces the old one
// (5 to 8 swap width and height). False, with image unchanged, when memory is
// short. 1 and values outside 1 to 8 leave the image as it is.
bool ApplyOrientation(int orientation, RgbImage* image);
