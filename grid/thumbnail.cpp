// Thumbnails of the images in the cells. The full image is reduced once to a
// preview of at most 160 x 120 pixels, which stays with the image; every
// thumbnail is reduced from the preview for the size of the cell area it is
// drawn in, and made again only when that size changes. The arithmetic,
// single-precision constants included, decides the exact sizes (1600 x 1200
// gives a 159 x 119 preview) and is kept as it is.
#include <cstdlib>

#include "engine/image_record.h"
#include "engine/registration.h"
#include "grid/dib.h"
#include "platform/app.h"
#include "platform/cdc.h"
#include "platform/drawdib.h"
#include "platform/gdi.h"

namespace {

// ReduceImage's box averaging.
constexpr int kBoxReduction = 3;

// The wait cursor while a thumbnail is made, also when an exception leaves.
class ThumbnailWaitCursor {
 public:
  ThumbnailWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
  }
  ~ThumbnailWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
  }
  ThumbnailWaitCursor(const ThumbnailWaitCursor&) = delete;
  ThumbnailWaitCursor& operator=(const ThumbnailWaitCursor&) = delete;
};

}  // namespace

void ImageRecord::MakeThumbnail(const RECT& area) {
  if (thumbnail != nullptr) DeleteObject(thumbnail);
  thumbnail = nullptr;
  std::free(thumbnailBits);
  thumbnailBits = nullptr;
  thumbnailWidth = 0;
  thumbnailHeight = 0;
  if (!HasImage()) return;

  if (preview.pixels == nullptr) {
    const float widthScale = 0.00625f;
    const float heightScale = 0.008333334f;
    const double a = static_cast<double>(image.width) * static_cast<double>(widthScale);
    const float b =
        static_cast<float>(static_cast<double>(image.height) * static_cast<double>(heightScale));
    const double s = a > b ? a : static_cast<double>(b);
    const int width = static_cast<int>(image.width / s);
    const int height = static_cast<int>(image.height / s);
    unsigned char* pixels =
        ReduceImage(width, height, image.pixels, image.width, image.height, kBoxReduction);
    if (pixels != nullptr) {
      preview.width = width;
      preview.height = height;
      preview.pixels = pixels;
      preview.byteSize = static_cast<std::uint32_t>(width) * height * kBytesPerPixel;
    }
  }
  if (preview.pixels == nullptr) return;

  ThumbnailWaitCursor wait;
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;
  thumbnailWidth = areaWidth;
  thumbnailHeight = areaHeight;
  const double sx = static_cast<double>(preview.width) / areaWidth;
  const float sy = static_cast<float>(static_cast<double>(preview.height) / areaHeight);
  const double s = sx > sy ? sx : static_cast<double>(sy);
  const int width = static_cast<int>(preview.width / s);
  const int height = static_cast<int>(preview.height / s);
  unsigned char* reduced =
      ReduceImage(width, height, preview.pixels, preview.width, preview.height, kBoxReduction);
  RgbImage small;
  small.width = width;
  small.height = height;
  small.pixels = reduced;
  small.byteSize = static_cast<std::uint32_t>(width > 0 && height > 0 ? width * height * 3 : 0);
  // Without reduced pixels (an area too small for any) there is no
  // thumbnail; the cell shows no picture.
  if (reduced != nullptr) thumbnail = MakeDibSection(small, &thumbnailBits);
  std::free(reduced);
}

void ImageRecord::DrawThumbnail(HDC dc, const RECT& rect) const {
  if (thumbnail == nullptr) return;
  BITMAP description{};
  GetObject(thumbnail, sizeof description, &description);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = description.bmWidth;
  header.biHeight = description.bmHeight;
  header.biPlanes = description.bmPlanes;
  header.biBitCount = description.bmBitsPixel;
  const int x = rect.left + (rect.right - rect.left - description.bmWidth) / 2;
  const int y = rect.top + (rect.bottom - rect.top - description.bmHeight) / 2;

  if (HDRAWDIB drawDib = DrawDibOpen()) {
    DrawDibRealize(drawDib, dc, TRUE);
    DrawDibDraw(drawDib, dc, x, y, -1, -1, &header, thumbnailBits, 0, 0, description.bmWidth,
                description.bmHeight, DDF_BACKGROUNDPAL);
    DrawDibClose(drawDib);
    return;
  }
  // Without the renderer, the bitmap is copied as it is.
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, thumbnail);
  BitBlt(dc, x, y, description.bmWidth, description.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
}
