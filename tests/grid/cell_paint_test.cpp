// Cells as they are painted, and the thumbnails' sizes. Expected pixels are
// computed from the cell's geometry, not stored.
#include "grid/cell_paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/dib.h"
#include "platform/drawdib.h"
#include "platform/gdi.h"
#include "tests/grid/grid_fixture.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::MakeNoise;
using testing_images::OwnedImage;

// A record holding a copy of image (the record owns its copy).
void Fill(ImageRecord& record, const OwnedImage& image) {
  // Copies only the four fields the record's image uses. The buffer comes from malloc, and each
  // test here ends with record.Release(), so a filled record that is not released would leak it.
  record.image.width = image->width;
  record.image.height = image->height;
  record.image.byteSize = image->byteSize;
  record.image.pixels = static_cast<unsigned char*>(std::malloc(image->byteSize));
  std::memcpy(record.image.pixels, image->pixels, image->byteSize);
}

// A memory surface of width x height, cleared to black.
class Surface {
 public:
  // Positive biHeight gives a bottom-up 24-bit section. Selecting it into the memory DC makes
  // everything painted on dc() land in its bits. The object it replaces is kept for the
  // destructor.
  Surface(int width, int height) : m_dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_previous = SelectObject(m_dc, m_bitmap);
  }
  ~Surface() {
    // The original object is selected back before anything is deleted, so the bitmap is no longer
    // selected into the DC when DeleteObject runs.
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  HDC dc() const { return m_dc; }
  COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
  // Reads width x height pixels, top row first in device coordinates, so that two surfaces can be
  // compared whole with one EXPECT_EQ.
  std::vector<COLORREF> All(int width, int height) const {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  }

 private:
  HDC m_dc;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
};

TEST(ThumbnailTest, PreviewAndThumbnailSizesFollowTheirArithmetic) {
  struct Case {
    int width, height;        // the image
    int areaWidth, areaHeight;
    int previewWidth, previewHeight;
    int thumbWidth, thumbHeight;
  };
  // Previews are bounded to 159 x 119 whatever the area, with truncation. For 1200 x 1600 the
  // height is held at 119 and the width is 1200 * 119 / 1600 = 89.25, so 89. The 40 x 30 image is
  // scaled up to the same bound.
  const Case cases[] = {
      {1600, 1200, 67, 47, 159, 119, 62, 46},
      {1600, 1200, 147, 107, 159, 119, 142, 107},
      {1200, 1600, 67, 47, 89, 119, 35, 46},
      {40, 30, 147, 107, 159, 119, 142, 107},  // enlarged like a large image
  };
  for (const Case& c : cases) {
    ImageRecord record;
    Fill(record, MakeNoise(c.width, c.height, 3));
    record.MakeThumbnail(RECT{0, 0, c.areaWidth, c.areaHeight});
    EXPECT_EQ(record.preview.width, c.previewWidth) << c.width << "x" << c.height;
    EXPECT_EQ(record.preview.height, c.previewHeight) << c.width << "x" << c.height;
    int width = 0;
    int height = 0;
    record.GetThumbnailSize(&width, &height);
    EXPECT_EQ(width, c.thumbWidth) << c.width << "x" << c.height << " in " << c.areaWidth;
    EXPECT_EQ(height, c.thumbHeight) << c.width << "x" << c.height << " in " << c.areaWidth;
    // thumbnailWidth and thumbnailHeight hold the area that was passed in, not the drawn size;
    // GetThumbnailSize reports the drawn size.
    EXPECT_EQ(record.thumbnailWidth, c.areaWidth);
    EXPECT_EQ(record.thumbnailHeight, c.areaHeight);
    record.Release();
  }
}

TEST(ThumbnailTest, AVeryWideImageWithoutAPreviewShowsNothingWithoutFailing) {
  ImageRecord record;
  Fill(record, MakeNoise(6000, 20, 1));  // the preview would be 159 x 0
  record.MakeThumbnail(RECT{0, 0, 67, 47});
  // Neither a preview nor a thumbnail is made, so DrawThumbnail below must handle a record whose
  // thumbnail is null.
  EXPECT_EQ(record.preview.pixels, nullptr);
  EXPECT_EQ(record.thumbnail, nullptr);
  Surface surface(80, 60);
  record.DrawThumbnail(surface.dc(), RECT{0, 0, 80, 60});  // nothing to draw
  record.Release();
}

// The icon rectangle of a small cell, and the parts painted inside it.
constexpr RECT kIcon{10, 10, 90, 70};

TEST(CellPaintTest, ACellWithGapsHasItsHighlightFrameAndCentredThumbnailAtTheirPixels) {
  ImageRecord record;
  Fill(record, MakeNoise(1600, 1200, 9));
  for (const bool highlighted : {false, true}) {
    Surface surface(100, 80);
    // The loop runs unhighlighted first. That pass has to make the thumbnail, and the highlighted
    // pass reuses it, which is why the two passes expect different results.
    EXPECT_EQ(PaintCellWithGaps(record, surface.dc(), kIcon, highlighted),
              highlighted ? ThumbnailWork::kDrawn : ThumbnailWork::kMadeAndDrawn);
    // Colours are read from the system rather than fixed, so the checks hold under any colour
    // scheme.
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // The 3-pixel highlight around (11, 11, 89, 69): columns 10..12 and
    // 87..89, rows 10..12 and 67..69.
    for (const POINT p : {POINT{10, 40}, POINT{12, 40}, POINT{87, 40}, POINT{89, 40},
                          POINT{50, 10}, POINT{50, 12}, POINT{50, 67}, POINT{50, 69}}) {
      EXPECT_EQ(surface.At(p.x, p.y), highlighted ? highlight : window) << p.x << "," << p.y;
    }
    // Column 13, between the highlight band and the sunken frame, is left in the window colour.
    EXPECT_EQ(surface.At(13, 40), window);
    // The sunken frame of (14, 14, 85, 65).
    EXPECT_EQ(surface.At(14, 40), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(surface.At(50, 14), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(surface.At(50, 65), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(surface.At(85, 40), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(surface.At(50, 64), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(surface.At(84, 40), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(surface.At(86, 14), window) << "a polyline's last point is not drawn";
    // The thumbnail area is (16, 16, 83, 63): 67 x 47 for a 62 x 46
    // thumbnail, placed at (16 + 2, 16 + 0).
    EXPECT_EQ(record.thumbnailWidth, 67);
    EXPECT_EQ(record.thumbnailHeight, 47);
    // The 62-wide thumbnail is placed at 16 + (67 - 62) / 2 = 18, truncated, so it covers columns
    // 18..79. It is 46 tall from row 16, so it covers rows 16..61. Column 17, column 80 and row 62
    // stay in the window colour.
    EXPECT_EQ(surface.At(17, 30), window);
    EXPECT_NE(surface.At(18, 30), window);
    EXPECT_NE(surface.At(79, 61), window);
    EXPECT_EQ(surface.At(80, 30), window);
    EXPECT_EQ(surface.At(40, 62), window);
  }
  record.Release();
}

TEST(CellPaintTest, TheFallbackDrawsTheSamePixelsAsTheRenderer) {
  ImageRecord record;
  Fill(record, MakeNoise(1600, 1200, 4));
  Surface drawn(100, 80);
  PaintCellWithGaps(record, drawn.dc(), kIcon, false);
  SetDrawDibAvailable(false);
  Surface copied(100, 80);
  PaintCellWithGaps(record, copied.dc(), kIcon, false);
  // The renderer is switched back on before the comparison, so the following tests are not left on
  // the fallback path.
  SetDrawDibAvailable(true);
  EXPECT_EQ(drawn.All(100, 80), copied.All(100, 80));
  record.Release();
}

TEST(CellPaintTest, CellsWithoutGapsShareOneFrameLineAndAnEmptySelectedCellShowsOnlyFrames) {
  ImageRecord left;
  Fill(left, MakeNoise(400, 300, 2));
  ImageRecord empty;
  Surface surface(200, 100);
  // Two cells of 80 x 76 bounds, the second one pixel left of where the
  // first ends.
  PaintCellWithoutGaps(left, surface.dc(), RECT{0, 0, 80, 76}, false);
  PaintCellWithoutGaps(empty, surface.dc(), RECT{79, 0, 159, 76}, true);
  // The frame colour is sampled from the first cell instead of being named, so the test only
  // checks that both cells share it.
  const COLORREF grey = surface.At(0, 30);
  EXPECT_EQ(surface.At(79, 30), grey) << "the shared line";
  EXPECT_EQ(surface.At(158, 30), grey);
  EXPECT_EQ(surface.At(80, 30), GetSysColor(COLOR_HIGHLIGHT)) << "inside the grey frame";
  EXPECT_EQ(surface.At(120, 1), GetSysColor(COLOR_HIGHLIGHT));
  // Columns 81..156 by rows 2..73 lie inside the frames and the highlight, and an empty cell
  // paints nothing there.
  for (int x = 81; x < 157; ++x) {
    for (int y = 2; y < 74; ++y) {
      ASSERT_EQ(surface.At(x, y), GetSysColor(COLOR_WINDOW)) << x << "," << y;
    }
  }
  left.Release();
}

// ---------------------------------------------------------------------------
// Through the grid

using testing_grid::GridTest;

class GridPaintTest : public GridTest {
 protected:
  std::vector<std::uint32_t> Made() {
    // Per-cell counters of thumbnails made, for the first four pool items only.
    return std::vector<std::uint32_t>(Grid().thumbnailsMade, Grid().thumbnailsMade + 4);
  }
  void Repaint() {
    // Invalidating with erase and then calling UpdateWindow forces a paint at once; Pump handles
    // whatever messages follow.
    InvalidateRect(GridWindow(), nullptr, TRUE);
    UpdateWindow(GridWindow());
    Pump();
  }
};

TEST_F(GridPaintTest, SwitchingTheCellSizeRemakesEveryThumbnailOnceAndRepaintingNone) {
  m_host.answers["a"] = {0, 320, 240};
  m_host.answers["b"] = {0, 320, 240};
  Insert(0, {"a", "b"});
  Repaint();
  EXPECT_EQ(Made(), (std::vector<std::uint32_t>{1, 1, 0, 0}));
  Repaint();
  EXPECT_EQ(Made(), (std::vector<std::uint32_t>{1, 1, 0, 0})) << "the size did not change";
  Grid().SetGridSize(4, 4, false, true);
  Repaint();
  EXPECT_EQ(Made(), (std::vector<std::uint32_t>{2, 2, 0, 0}));
  // 147 is the large cell's thumbnail area, the same width as the 147 x 107 area in the arithmetic
  // table above.
  EXPECT_EQ(Grid().GetRecord(0)->thumbnailWidth, 147);
  EXPECT_EQ(Grid().GetRecord(0)->preview.width, 159) << "the preview is made once";
}

}  // namespace
