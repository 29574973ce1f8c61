// Camera facts from a photograph's EXIF block, and the lens data the
// reference host reports from them.
//
// A JPEG's EXIF block is read with libexif, whose parser and allocations
// stay inside exif.cpp; a TIFF's EXIF directory is read by the TIFF codec
// into the same facts. Lengths are millimetres as EXIF gives them; the host
// reports the focal length and the sensor diagonal in that one unit.
#pragma once

#include <cstddef>
#include <string>

#include <libexif/exif-data.h>

// Makes libexif load and save a block as it stands. By default it adds the
// entries the EXIF standard requires (with made-up values) and drops the ones
// it does not expect; that is bit 1 of its data options.
inline void KeepExifAsStored(ExifData* data) {
  exif_data_unset_option(data, static_cast<ExifDataOption>(1 << 1));
}

// What an EXIF block says, as far as the host uses it. Plain data, so that
// a decoder whose library reports errors by longjmp can fill it.
struct ExifFacts {
  bool present = false;               // an EXIF block with at least one entry was read
  int orientation = 1;                // 1 to 8 as in EXIF; 1 when missing or invalid
  double focalLength = 0;             // mm; 0 when unknown
  double focalLength35 = 0;           // 35 mm equivalent focal length, mm; 0 when unknown
  double focalPlaneXResolution = 0;   // sensor pixels per focal-plane unit; 0 when unknown
  double focalPlaneYResolution = 0;
  int focalPlaneUnit = 2;             // 2 inch (the EXIF default), 3 cm, 4 mm, 5 micrometre
  long pixelXDimension = 0;           // the image size EXIF records; 0 when missing
  long pixelYDimension = 0;
  char model[64] = {};                // EXIF Model, without trailing blanks
};

// Lens data as the host interface reports it: focal length and sensor
// diagonal in one unit (0 when unknown) and the camera model text.
struct LensData {
  float focalLength = 0.0f;
  float sensorDiagonal = 0.0f;
  std::string cameraModel;
};

// The diagonal of a 35 mm film frame (36 x 24 mm), in mm.
constexpr double kFullFrameDiagonal = 43.27;

// The longest camera model text the host interface carries: its 16-byte
// buffer less the terminator.
constexpr std::size_t kCameraModelChars = 15;

// Reads an EXIF block as a JPEG APP1 marker carries it (starting with
// "Exif\0\0"). Returns false, with facts left as they were, when the data is
// not such a block or holds no entry at all. Never reads outside data.
bool ParseExif(const unsigned char* data, std::size_t size, ExifFacts* facts);

// The lens data for an image with these facts, whose pixels are stored
// storedWidth x storedHeight (before any orientation is applied):
// - focal length: EXIF FocalLength;
// - sensor diagonal: 43.27 mm x focal length / 35 mm equivalent when both are
//   known; otherwise from the focal-plane resolution tags, the sensor being
//   (pixel width / X resolution) x (pixel height / Y resolution) focal-plane
//   units, with the pixel size EXIF records (the stored size when it records
//   none); otherwise 0;
// - camera model: EXIF Model cut to kCameraModelChars bytes (never inside a
//   UTF-8 sequence).
// Facts without EXIF give no lens data: 0, 0 and "".
LensData LensDataFromExif(const ExifFacts& facts, int storedWidth, int storedHeight);
