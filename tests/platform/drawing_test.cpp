// Drawing on bitmaps through memory contexts: which pixels filling, framing,
// rectangles and lines cover, bit-block transfers between 24-bit and 1-bit
// bitmaps, DrawDib against BitBlt, icons, and the life of drawing objects.
// Expected pixels are drawn as rows of characters: '.' untouched, 'P' the
// pen, 'B' the brush.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/drawdib.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "tests/platform/pixels.h"

namespace {

using testing_pixels::MemoryCanvas;
using testing_pixels::Picture;
using Rows = std::vector<std::string>;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPen = RGB(200, 20, 40);
constexpr COLORREF kBrush = RGB(30, 140, 60);

// Maps each pixel to a character: white '.', pen 'P', brush 'B', black 'K'.
Rows PictureOf(const MemoryCanvas& canvas) {
  return Picture([&](int x, int y) { return canvas.At(x, y); },
                 RECT{0, 0, canvas.Width(), canvas.Height()},
                 {{kWhite, '.'}, {kPen, 'P'}, {kBrush, 'B'}, {RGB(0, 0, 0), 'K'}});
}

// Selects a pen and a brush for the life of the object, then puts the old
// ones back and deletes them.
class PenAndBrush {
 public:
  // Selects the pen, then the brush, keeping what each one replaced.
  PenAndBrush(HDC dc, HGDIOBJ pen, HGDIOBJ brush) : m_dc(dc), m_pen(pen), m_brush(brush) {
    m_oldPen = SelectObject(dc, pen);
    m_oldBrush = SelectObject(dc, brush);
  }
  // Puts the old objects back before deleting, since a selected object can't be deleted, as the
  // last test shows.
  ~PenAndBrush() {
    SelectObject(m_dc, m_oldPen);
    SelectObject(m_dc, m_oldBrush);
    DeleteObject(m_pen);
    DeleteObject(m_brush);
  }

 private:
  HDC m_dc;
  HGDIOBJ m_pen;
  HGDIOBJ m_brush;
  HGDIOBJ m_oldPen = nullptr;
  HGDIOBJ m_oldBrush = nullptr;
};

TEST(DrawingTest, FillAndFrameCoverHalfOpenRectanglesClippedToTheBitmap) {
  MemoryCanvas canvas(8, 6);
  HBRUSH pen = CreateSolidBrush(kPen);
  HBRUSH brush = CreateSolidBrush(kBrush);
  // Clipped to the 8 x 6 bitmap, with right and bottom exclusive, the fill covers columns 0 to 2
  // and rows 3 to 5.
  const RECT fill{-3, 3, 3, 99};  // reaches beyond the bitmap on two sides
  const RECT frame{2, 0, 8, 4};
  EXPECT_TRUE(FillRect(canvas.Dc(), &fill, brush));
  // FrameRect draws a one-pixel border with a brush, here the one named pen: columns 2 to 7, rows
  // 0 to 3, painted over the fill at (2,3).
  EXPECT_TRUE(FrameRect(canvas.Dc(), &frame, pen));
  EXPECT_EQ(PictureOf(canvas), (Rows{
                                   "..PPPPPP",
                                   "..P....P",
                                   "..P....P",
                                   "BBPPPPPP",
                                   "BBB.....",
                                   "BBB.....",
                               }));
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(DrawingTest, RectangleOutlinesAreCentredOnTheBorderPixels) {
  struct Case {
    int penWidth;
    RECT rect;
    int canvasWidth;
    int canvasHeight;
    Rows expected;
  };
  // Width 1 puts the border on columns 2-7 and rows 2-5, right and bottom being exclusive. Width 3
  // is centred on those border pixels, so for 3,3,11,10 it spreads one pixel out to columns 2-11
  // and rows 2-10, leaving the brush columns 5-8 and rows 5-7. Width 2 keeps both its pixels
  // inside.
  const Case cases[] = {
      {1,
       {2, 2, 8, 6},
       10,
       8,
       {
           "..........",
           "..........",
           "..PPPPPP..",
           "..PBBBBP..",
           "..PBBBBP..",
           "..PPPPPP..",
           "..........",
           "..........",
       }},
      {3,
       {3, 3, 11, 10},
       14,
       13,
       {
           "..............",
           "..............",
           "..PPPPPPPPPP..",
           "..PPPPPPPPPP..",
           "..PPPPPPPPPP..",
           "..PPPBBBBPPP..",
           "..PPPBBBBPPP..",
           "..PPPBBBBPPP..",
           "..PPPPPPPPPP..",
           "..PPPPPPPPPP..",
           "..PPPPPPPPPP..",
           "..............",
           "..............",
       }},
      // An even width puts its extra pixel inside.
      {2,
       {1, 1, 7, 7},
       8,
       8,
       {
           "........",
           ".PPPPPP.",
           ".PPPPPP.",
           ".PPBBPP.",
           ".PPBBPP.",
           ".PPPPPP.",
           ".PPPPPP.",
           "........",
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.penWidth);
    MemoryCanvas canvas(c.canvasWidth, c.canvasHeight);
    PenAndBrush objects(canvas.Dc(), CreatePen(PS_SOLID, c.penWidth, kPen),
                        CreateSolidBrush(kBrush));
    EXPECT_TRUE(Rectangle(canvas.Dc(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom));
    EXPECT_EQ(PictureOf(canvas), c.expected);
  }
}

TEST(DrawingTest, TheNullPenAndTheNullBrushLeaveTheirPixels) {
  MemoryCanvas canvas(6, 5);
  HGDIOBJ oldPen = SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
  HBRUSH brush = CreateSolidBrush(kBrush);
  HGDIOBJ oldBrush = SelectObject(canvas.Dc(), brush);
  // With the null pen the brush fills only inside where a one-pixel border would be: columns and
  // rows 1 to 3.
  Rectangle(canvas.Dc(), 0, 0, 5, 5);
  SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN));
  SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH));
  // A black outline on columns 3-5, rows 1-3 over the earlier fill; the null brush leaves (4,2)
  // white.
  Rectangle(canvas.Dc(), 3, 1, 6, 4);
  EXPECT_EQ(PictureOf(canvas), (Rows{
                                   "......",
                                   ".BBKKK",
                                   ".BBK.K",
                                   ".BBKKK",
                                   "......",
                               }));
  SelectObject(canvas.Dc(), oldPen);
  SelectObject(canvas.Dc(), oldBrush);
  DeleteObject(brush);
}

TEST(DrawingTest, LinesLeaveOutTheirLastPoint) {
  MemoryCanvas canvas(9, 7);
  PenAndBrush objects(canvas.Dc(), CreatePen(PS_SOLID, 1, kPen), CreateSolidBrush(kBrush));
  // A corner as the cell grid's frames draw it, a diagonal and a shallow
  // slope.
  const POINT corner[] = {{1, 5}, {1, 1}, {4, 1}};
  // Three points make two segments; the last point (4,1) is not drawn, so the top row ends at
  // column 3.
  EXPECT_TRUE(Polyline(canvas.Dc(), corner, 3));
  MoveToEx(canvas.Dc(), 8, 0, nullptr);
  // Covers (8,0), (7,1) and (6,2), but not (5,3).
  EXPECT_TRUE(LineTo(canvas.Dc(), 5, 3));
  POINT at;
  MoveToEx(canvas.Dc(), 2, 4, &at);
  // MoveToEx hands back the previous position, the diagonal's end (5,3).
  EXPECT_EQ(at.x, 5) << "LineTo moved the position to its end";
  LineTo(canvas.Dc(), 8, 6);
  EXPECT_EQ(PictureOf(canvas), (Rows{
                                   "........P",
                                   ".PPP...P.",
                                   ".P....P..",
                                   ".P.......",
                                   ".PPP.....",
                                   ".P..PPP..",
                                   ".......P.",
                               }));
  // One point makes no segment, so the call fails.
  EXPECT_FALSE(Polyline(canvas.Dc(), corner, 1));
}

TEST(DrawingTest, AWidePenPutsASquareAtEveryStep) {
  MemoryCanvas canvas(8, 6);
  PenAndBrush objects(canvas.Dc(), CreatePen(PS_SOLID, 3, kPen), CreateSolidBrush(kBrush));
  const POINT line[] = {{2, 2}, {6, 2}};
  // A 3 x 3 square centred at each x from 2 to 5, the last point left out, so columns 1-6 and rows
  // 1-3.
  Polyline(canvas.Dc(), line, 2);
  EXPECT_EQ(PictureOf(canvas), (Rows{
                                   "........",
                                   ".PPPPPP.",
                                   ".PPPPPP.",
                                   ".PPPPPP.",
                                   "........",
                                   "........",
                               }));
}

TEST(DrawingTest, PixelsAreSetAndReadWithinTheClip) {
  MemoryCanvas canvas(4, 3);
  EXPECT_EQ(SetPixel(canvas.Dc(), 3, 2, kPen), kPen);
  EXPECT_EQ(GetPixel(canvas.Dc(), 3, 2), kPen);
  EXPECT_EQ(canvas.At(3, 2), kPen);
  // x 4 is one past the last column of a 4-wide bitmap.
  EXPECT_EQ(SetPixel(canvas.Dc(), 4, 0, kPen), CLR_INVALID) << "beyond the bitmap";
  EXPECT_EQ(GetPixel(canvas.Dc(), -1, 0), CLR_INVALID);

  EXPECT_EQ(IntersectClipRect(canvas.Dc(), 1, 0, 3, 2), SIMPLEREGION);
  RECT box;
  GetClipBox(canvas.Dc(), &box);
  const RECT clip{1, 0, 3, 2};
  EXPECT_TRUE(EqualRect(&box, &clip));
  HBRUSH brush = CreateSolidBrush(kBrush);
  const RECT all{0, 0, 4, 3};
  // Only columns 1-2 of rows 0-1 lie inside the clip; the pen pixel at (3,2) stays.
  FillRect(canvas.Dc(), &all, brush);
  DeleteObject(brush);
  EXPECT_EQ(PictureOf(canvas), (Rows{".BB.", ".BB.", "...P"}));
  // The new rectangle lies outside the current clip, so the intersection is empty.
  EXPECT_EQ(IntersectClipRect(canvas.Dc(), 3, 0, 4, 2), NULLREGION);
}

TEST(DrawingTest, BitBltCopiesBetweenMemoryContextsAndTurnsOneBitIntoBlackAndWhite) {
  // A 1-bit bitmap 6 x 2: rows bottom first, leftmost pixel in the top bit.
  const unsigned char bits[] = {
      0b10110000, 0, 0, 0,  // bottom row: 1 0 1 1 0 0
      0b01001100, 0, 0, 0,  // top row:    0 1 0 0 1 1
  };
  // Each row takes 4 bytes: the six used bits, then padding.
  HBITMAP mono = CreateBitmap(6, 2, 1, 1, bits);
  HDC monoDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMono = SelectObject(monoDc, mono);

  MemoryCanvas canvas(8, 4, kPen);
  // Two columns hang off the left edge: what is left lands from x 0.
  EXPECT_TRUE(BitBlt(canvas.Dc(), -2, 1, 6, 2, monoDc, 0, 0, SRCCOPY));
  const Rows picture = PictureOf(canvas);
  EXPECT_EQ(picture, (Rows{"PPPPPPPP", "KK..PPPP", "..KKPPPP", "PPPPPPPP"}))
      << "black K and white .";

  // Back from 24 bits into 1 bit: light colours set bits, dark ones clear them.
  HBRUSH dark = CreateSolidBrush(RGB(40, 40, 40));
  const RECT left{0, 0, 3, 4};
  FillRect(canvas.Dc(), &left, dark);
  DeleteObject(dark);
  SetPixel(canvas.Dc(), 1, 0, RGB(250, 250, 200));
  // Canvas row 0 becomes the top row, stored second from byte 4: dark, light, dark, then pen,
  // giving 010000. Row 1 is three dark pixels, the white (3,1), then pen: 000100. The pen colour
  // clears its bit.
  EXPECT_TRUE(BitBlt(monoDc, 0, 0, 6, 2, canvas.Dc(), 0, 0, SRCCOPY));
  BITMAP description;
  ASSERT_TRUE(GetObject(mono, sizeof description, &description));
  const auto* monoBits = static_cast<const unsigned char*>(description.bmBits);
  // 0xFC keeps the six pixel bits and drops the padding bits.
  EXPECT_EQ(monoBits[4] & 0xFC, 0b01000000) << "top row: the light pixel alone";
  EXPECT_EQ(monoBits[0] & 0xFC, 0b00010000) << "bottom row: the white one before the pen";

  EXPECT_FALSE(BitBlt(canvas.Dc(), 0, 0, 1, 1, monoDc, 0, 0, 0x00EE0086)) << "only SRCCOPY";
  SelectObject(monoDc, oldMono);
  DeleteDC(monoDc);
  DeleteObject(mono);
}

TEST(DrawingTest, DrawDibDrawsTheSamePixelsAsBitBltOfTheSameSection) {
  MemoryCanvas source(13, 7);
  // A fixed seed, so every run tests the same pixels.
  std::mt19937 random(7);
  for (int y = 0; y < source.Height(); ++y) {
    for (int x = 0; x < source.Width(); ++x) {
      SetPixel(source.Dc(), x, y, static_cast<COLORREF>(random() & 0xFFFFFFu));
    }
  }
  BITMAPINFOHEADER header;
  header.biSize = sizeof header;
  header.biWidth = source.Width();
  header.biHeight = source.Height();
  header.biPlanes = 1;
  header.biBitCount = 24;

  struct Case {
    int x;
    int y;
  };
  // -4 cuts off the source's left edge, and 10,-3 its right and top edges.
  const Case cases[] = {{3, 2}, {-4, 5}, {10, -3}};  // inside, and cut on two sides
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    MemoryCanvas blitted(16, 12, kBrush);
    MemoryCanvas drawn(16, 12, kBrush);
    BitBlt(blitted.Dc(), c.x, c.y, source.Width(), source.Height(), source.Dc(), 0, 0, SRCCOPY);
    HDRAWDIB drawDib = DrawDibOpen();
    ASSERT_NE(drawDib, nullptr);
    EXPECT_EQ(DrawDibRealize(drawDib, drawn.Dc(), TRUE), 0u);
    // -1 for width and height draws at source size; the 20 x 20 call below asks for stretching,
    // which fails.
    EXPECT_TRUE(DrawDibDraw(drawDib, drawn.Dc(), c.x, c.y, -1, -1, &header, source.Bits(), 0, 0,
                            source.Width(), source.Height(), DDF_BACKGROUNDPAL));
    EXPECT_FALSE(DrawDibDraw(drawDib, drawn.Dc(), 0, 0, 20, 20, &header, source.Bits(), 0, 0,
                             source.Width(), source.Height(), 0))
        << "nothing is stretched";
    EXPECT_TRUE(DrawDibClose(drawDib));
    // Compares the whole bitmap, kBrush background included, so both ways must also leave the same
    // pixels untouched.
    EXPECT_EQ(std::memcmp(blitted.Bits(), drawn.Bits(),
                          static_cast<std::size_t>(blitted.Stride()) * blitted.Height()),
              0);
  }
  // Turned back on so later tests can open DrawDib again.
  SetDrawDibAvailable(false);
  EXPECT_EQ(DrawDibOpen(), nullptr);
  SetDrawDibAvailable(true);
}

TEST(DrawingTest, IconsAreBlendedByTheirAlpha) {
  static const IconImage kImages[] = {{2, 2, "r=FF0000 g=00FF00", "r.gr"}};
  static const IconResource kIcons[] = {{77, kImages}};
  static const ResourceTable kTable = {kResourceTableVersion, "DrawingIcons", {}, {}, {}, kIcons};
  HINSTANCE module = RegisterResourceModule(&kTable);
  auto* icon = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(77), IMAGE_ICON, 2, 2, 0));
  ASSERT_NE(icon, nullptr);
  MemoryCanvas canvas(4, 4);
  // Drawn at 1,1 on a 4 x 4 canvas, the 2 x 2 icon covers (1,1) to (2,2); the pixel the picture
  // leaves white at (2,1) shows the canvas through.
  EXPECT_TRUE(DrawIcon(canvas.Dc(), 1, 1, icon));
  EXPECT_EQ(Picture([&](int x, int y) { return canvas.At(x, y); }, RECT{0, 0, 4, 4},
                    {{kWhite, '.'}, {RGB(255, 0, 0), 'r'}, {RGB(0, 255, 0), 'g'}}),
            (Rows{"....", ".r..", ".gr.", "...."}));

  // A stock icon is a picture of our own, 32 x 32: something is drawn at
  // its centre and nothing beyond it.
  MemoryCanvas large(40, 40);
  EXPECT_TRUE(DrawIcon(large.Dc(), 0, 0, LoadIcon(nullptr, IDI_QUESTION)));
  // (16,3) lies inside the 32 x 32 picture, (35,16) past its right edge.
  EXPECT_NE(large.At(16, 3), kWhite);
  EXPECT_EQ(large.At(35, 16), kWhite);
  EXPECT_FALSE(DrawIcon(large.Dc(), 0, 0, nullptr));
}

TEST(DrawingTest, SelectingGivesThePreviousObjectAndSelectedObjectsAreNotDeleted) {
  // Every object made here is deleted again, so the count must match at the end.
  const int live = LiveGdiObjectCount();
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 2, kPen);
  HBRUSH brush = CreateSolidBrush(kBrush);
  // A new memory context starts with the stock black pen and white brush.
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN)) << "a new context's pen";
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_FALSE(DeleteObject(pen)) << "still selected";
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
  EXPECT_TRUE(DeleteObject(pen));
  // A deleted handle can't be selected, so SelectObject returns null.
  EXPECT_EQ(SelectObject(dc, pen), nullptr) << "a deleted pen";
  EXPECT_EQ(CreatePen(7, 1, kPen), nullptr) << "only solid and null pens";

  // Bitmaps go into memory contexts only.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 24, nullptr);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_NE(SelectObject(dc, bitmap), nullptr) << "the bitmap every memory context starts with";
  EXPECT_FALSE(DeleteObject(bitmap));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(dc));
  // A second DeleteDC on the same handle fails.
  EXPECT_FALSE(DeleteDC(dc));
  // The bitmap could not be deleted while selected; with its context gone it can.
  EXPECT_TRUE(DeleteObject(bitmap)) << "its context is gone";

  // Stock objects stay whatever is done to them, and are not counted.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_NE(GetSysColorBrush(COLOR_HIGHLIGHT), nullptr);
  // Stock objects and system colour brushes are not counted, so after deleting everything made
  // here the count is back where it started.
  EXPECT_EQ(LiveGdiObjectCount(), live);
  MemoryCanvas canvas(2, 1);
  const RECT all{0, 0, 2, 1};
  FillRect(canvas.Dc(), &all, GetSysColorBrush(COLOR_HIGHLIGHT));
  EXPECT_EQ(canvas.At(1, 0), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  // 99 is no colour index: the brush is null and the colour 0.
  EXPECT_EQ(GetSysColor(99), 0u);
}

}  // namespace
