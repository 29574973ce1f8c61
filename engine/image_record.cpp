/*
 * Clears, copies and frees the fields of an ImageRecord: Assign and Clear move owned pointers
 * between records without freeing anything, while Release frees each owned buffer and the
 * thumbnail bitmap, then clears.
 */
#include "engine/image_record.h"

#include <cstdlib>

void ImageRecord::Clear() {
  path = nullptr;
  angleOfView = 0.0f;
  image = RgbImage{};
  workImage = nullptr;
  thumbnail = nullptr;
  thumbnailBits = nullptr;
  preview = RgbImage{};
  thumbnailWidth = 0;
  thumbnailHeight = 0;
}

void ImageRecord::Assign(const ImageRecord& source) {
  path = source.path;
  angleOfView = source.angleOfView;
  image = source.image;
  workImage = source.workImage;
  thumbnail = source.thumbnail;
  thumbnailBits = source.thumbnailBits;
  preview = source.preview;
  thumbnailWidth = source.thumbnailWidth;
  thumbnailHeight = source.thumbnailHeight;
}

void ImageRecord::Release() {
  // The drawing object is deleted only when present; the buffers go straight to free(), not to any
  // PixelRecycler.
  if (thumbnail != nullptr) DeleteObject(thumbnail);
  std::free(thumbnailBits);
  std::free(preview.pixels);
  std::free(path);
  std::free(image.pixels);
  Clear();
}

void ImageRecord::GetThumbnailSize(int* width, int* height) const {
  GetBitmapSize(thumbnail, width, height);
}
