// Everything kept about one photograph in a cell of the grid.
//
// A record is empty (every field zero) or holds one image. Records stay put
// in memory while the grid exists; their contents move between records by
// Assign on the destination followed by Clear on the source, handing over
// every owned pointer without copying.
#pragma once

#include <cstdint>

#include "engine/image.h"
#include "platform/gdi_object.h"

class ImageRecord {
 public:
  ImageRecord() = default;
  ImageRecord(const ImageRecord&) = delete;
  ImageRecord& operator=(const ImageRecord&) = delete;
  // Frees nothing: contents are released with Release or handed on with
  // Assign and Clear before a record goes.
  virtual ~ImageRecord() = default;

  // Forgets every field without freeing anything.
  void Clear();
  // Copies every field of source, pointers and handles included, without
  // freeing what this record held.
  void Assign(const ImageRecord& source);
  // Frees everything the record owns, then clears it.
  void Release();
  // The cell is occupied exactly when the image has pixels.
  bool HasImage() const { return image.pixels != nullptr; }
  // Size of the thumbnail bitmap, 0 x 0 without one.
  void GetThumbnailSize(int* width, int* height) const;
  // The thumbnail for a cell area: the preview made once from the image (at
  // most 160 x 120), then the thumbnail reduced from the preview to fit the
  // area, as a DIB section. Drawing it: centred in rect, unscaled. Both live
  // with the cell grid (grid/thumbnail.cpp), which draws them.
  void MakeThumbnail(const RECT& area);
  void DrawThumbnail(HDC dc, const RECT& rect) const;

  char* path = nullptr;          // owned, malloc'ed; the path given to the loader
  float angleOfView = 0.0f;      // horizontal angle in degrees; 0: unknown
  RgbImage image;                // owned pixels
  RgbImage* workImage = nullptr; // the stitch driver's copy; owned by the driver
  HBITMAP thumbnail = nullptr;   // owned drawing object
  unsigned char* thumbnailBits = nullptr;  // owned; the thumbnail in bitmap layout
  RgbImage preview;              // owned pixels; the image scaled to fit 160 x 120
  std::int32_t thumbnailWidth = 0;   // cell area the thumbnail was made for
  std::int32_t thumbnailHeight = 0;
};
