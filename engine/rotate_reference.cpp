/*
 * Turns an RGB image a quarter turn by copying each source pixel's three bytes into a newly
 * allocated h-by-w buffer, then puts that buffer in the image and frees the old pixels. Progress
 * advances over the source rows.
 */
#include "engine/rotate_reference.h"

#include <cstdlib>
#include <cstring>

#include "engine/memory.h"
#include "platform/exception.h"

bool RotateQuarterTurnReference(RgbImage* image, bool counterClockwise, StitchProgress* progress) {
  constexpr int kStepSpan = 10;
  const int w = image->width;
  const int h = image->height;
  RgbImage turnedImage;
  const bool allocated = AllocateImage(&turnedImage, h, w);
  FreePtr<unsigned char> buffer(turnedImage.pixels);
  // The allocation result is tested only after buffer holds the pixel pointer.
  if (!allocated) AfxThrowMemoryException();
  const std::size_t bytes = turnedImage.byteSize;
  unsigned char* turned = buffer.get();

  const int base = progress->GetPos();
  const long long sourceStride = 3LL * w;
  const long long targetStride = 3LL * h;  // the turned image is h wide
  for (int i = 0; i < h; ++i) {
    // A cancellation skips the remaining rows, yet the image is still replaced and true returned.
    if (progress->IsCancelled()) break;
    // For h = 4 the bar reaches base + 2, 5, 7, then 10.
    progress->SetPos(base + static_cast<int>(static_cast<long long>(kStepSpan) * (i + 1) / h));
    const unsigned char* source = image->pixels + i * sourceStride;
    for (int j = 0; j < w; ++j) {
      // Counter-clockwise: (row i, column j) goes to row w - 1 - j, column i;
      // clockwise: to row j, column h - 1 - i.
      unsigned char* target = counterClockwise
                                  ? turned + (w - 1 - j) * targetStride + 3LL * i
                                  : turned + j * targetStride + 3LL * (h - 1 - i);
      std::memcpy(target, source + 3LL * j, 3);
    }
  }
  std::free(image->pixels);
  image->pixels = buffer.release();
  image->width = h;
  image->height = w;
  image->byteSize = static_cast<std::uint32_t>(bytes);
  return true;
}
