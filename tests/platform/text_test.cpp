// Text on a bitmap: where the ink of a line goes for each alignment, the
// mnemonic underline, ellipses, word breaks, the opaque background, and
// what happens without the font. Glyph shapes depend on the installed
// FreeType and DejaVu versions, so the tests look at positions (from the
// measured extents and the fixed line metrics) and at the presence of ink,
// never at glyph pixels.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi.h"
#include "tests/platform/pixels.h"

namespace {

using testing_pixels::CountColour;
using testing_pixels::InkBounds;
using testing_pixels::MemoryCanvas;
using testing_pixels::StrongestInk;

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 160);

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TextFontAvailable()) GTEST_SKIP() << "fontconfig finds no DejaVu Sans: no text drawn";
  }

  static void Prepare(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kInk);
  }

  static int Width(HDC dc, const char* text) {
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32(dc, text, -1, &size));
    EXPECT_EQ(size.cy, kTextLineHeight);
    return size.cx;
  }

  static RECT Ink(const MemoryCanvas& canvas) {
    return InkBounds([&](int x, int y) { return canvas.At(x, y); },
                     RECT{0, 0, canvas.Width(), canvas.Height()}, kPaper);
  }

  // True when inner lies within outer.
  static bool Within(const RECT& inner, const RECT& outer) {
    RECT common;
    return IntersectRect(&common, &inner, &outer) && EqualRect(&common, &inner);
  }
};

TEST_F(TextTest, ACzechLineInksTheBoxItsExtentAndTheLineHeightGive) {
  MemoryCanvas canvas(260, 40);
  Prepare(canvas.Dc());
  const char* text = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  const int width = Width(canvas.Dc(), text);
  EXPECT_GT(width, 150);
  RECT rect{10, 12, 250, 30};
  EXPECT_EQ(DrawText(canvas.Dc(), text, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE),
            kTextLineHeight);
  const RECT ink = Ink(canvas);
  EXPECT_TRUE(Within(ink, RECT{10, 12, 10 + width + 1, 12 + kTextLineHeight}))
      << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
  // The line is inked from its start to its end, accents above the capital
  // and the small letters' tops alike.
  EXPECT_LE(ink.left, 11);
  EXPECT_GE(ink.right, 10 + width - 3);
  EXPECT_LE(ink.top, 12 + 2);
  EXPECT_GE(ink.bottom, 12 + kTextBaseline);
  // Anti-aliased: every pixel a blend of paper and ink, the strongest
  // nearly ink.
  EXPECT_GT(StrongestInk([&](int x, int y) { return canvas.At(x, y); }, ink, kPaper, kInk), 0.8);
}

TEST_F(TextTest, SingleLinesAlignInTheirRectangle) {
  struct Case {
    UINT format;
    const char* name;
  };
  const Case cases[] = {
      {DT_LEFT | DT_TOP, "left top"},          {DT_CENTER | DT_VCENTER, "centre"},
      {DT_RIGHT | DT_BOTTOM, "right bottom"},  {DT_CENTER | DT_BOTTOM, "centre bottom"},
      {DT_RIGHT | DT_VCENTER, "right centre"},
  };
  const char* text = "Zavřít okno";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCanvas canvas(200, 60);
    Prepare(canvas.Dc());
    const int width = Width(canvas.Dc(), text);
    RECT rect{20, 5, 181, 56};
    DrawText(canvas.Dc(), text, -1, &rect, c.format | DT_SINGLELINE);
    int x = rect.left;
    if ((c.format & DT_CENTER) != 0) x = rect.left + (rect.right - rect.left - width) / 2;
    if ((c.format & DT_RIGHT) != 0) x = rect.right - width;
    int y = rect.top;
    if ((c.format & DT_VCENTER) != 0) y = rect.top + (rect.bottom - rect.top - kTextLineHeight) / 2;
    if ((c.format & DT_BOTTOM) != 0) y = rect.bottom - kTextLineHeight;
    const RECT ink = Ink(canvas);
    EXPECT_FALSE(IsRectEmpty(&ink));
    EXPECT_TRUE(Within(ink, RECT{x, y, x + width + 1, y + kTextLineHeight}))
        << ink.left << "," << ink.top << " for " << x << "," << y;
  }
}

TEST_F(TextTest, TheMnemonicIsUnderlinedUnderItsLetterAlone) {
  struct Case {
    const char* text;
    UINT format;
    const char* before;   // what precedes the underlined letter, as drawn
    const char* through;  // ... and the letter itself; null: no underline
  };
  const Case cases[] = {
      {"ab&cde", 0, "ab", "abc"},     {"&ace", 0, "", "a"},
      {"a&&c&e", 0, "a&c", "a&ce"},   {"ab&cde", DT_NOPREFIX, nullptr, nullptr},
      {"a&&ce", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryCanvas canvas(120, 20);
    Prepare(canvas.Dc());
    RECT rect{4, 2, 116, 18};
    DrawText(canvas.Dc(), c.text, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE | c.format);
    // The row below the baseline where the underline goes; no letter here
    // reaches down to it.
    const int row = rect.top + kTextBaseline + 1;
    int from = -1;
    int to = -1;
    if (c.before != nullptr) {
      from = rect.left + Width(canvas.Dc(), c.before);
      to = rect.left + Width(canvas.Dc(), c.through);
    }
    for (int x = 0; x < canvas.Width(); ++x) {
      const bool underlined = x >= from && x < to;
      EXPECT_EQ(canvas.At(x, row), underlined ? kInk : kPaper) << "x " << x;
    }
  }
  // Prefixes take no room.
  MemoryCanvas canvas(10, 10);
  RECT calc{0, 0, 200, 20};
  DrawText(canvas.Dc(), "ab&cde", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right, Width(canvas.Dc(), "abcde"));
  calc = RECT{0, 0, 200, 20};
  DrawText(canvas.Dc(), "ab&cde", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(calc.right, Width(canvas.Dc(), "ab&cde"));
}

TEST_F(TextTest, CalcRectMeasuresLinesAndWordBreaksFitTheWidth) {
  MemoryCanvas canvas(200, 80);
  Prepare(canvas.Dc());
  const int word = Width(canvas.Dc(), "panorama");
  const int two = Width(canvas.Dc(), "panorama panorama");

  RECT single{10, 10, 10 + two + 50, 20};
  EXPECT_EQ(DrawText(canvas.Dc(), "panorama panorama", -1, &single, DT_CALCRECT | DT_SINGLELINE),
            kTextLineHeight);
  EXPECT_EQ(single.right, 10 + two);
  EXPECT_EQ(single.bottom, 10 + kTextLineHeight);
  const RECT nothing = Ink(canvas);
  EXPECT_TRUE(IsRectEmpty(&nothing)) << "measuring draws nothing";

  // Narrower than two words, wider than one: a line each; a newline breaks
  // as well.
  RECT wrapped{10, 10, 10 + word + 5, 70};
  const char* text = "panorama panorama\npanorama";
  EXPECT_EQ(DrawText(canvas.Dc(), text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK),
            3 * kTextLineHeight);
  EXPECT_EQ(wrapped.right, 10 + word);
  RECT rect{10, 10, 10 + word + 5, 70};
  DrawText(canvas.Dc(), text, -1, &rect, DT_WORDBREAK);
  const RECT ink = Ink(canvas);
  EXPECT_TRUE(Within(ink, RECT{10, 10, 10 + word + 1, 10 + 3 * kTextLineHeight}));
  EXPECT_GT(ink.bottom, 10 + 2 * kTextLineHeight) << "the third line is drawn";
}

TEST_F(TextTest, ALineTooLongEndsInAnEllipsisWithinTheRectangle) {
  MemoryCanvas canvas(200, 30);
  Prepare(canvas.Dc());
  const char* text = "velmi dlouhé jméno souboru s panoramatem.jpg";
  const int full = Width(canvas.Dc(), text);
  RECT rect{10, 5, 10 + full / 2, 25};
  RECT calc = rect;
  DrawText(canvas.Dc(), text, -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_LE(calc.right, rect.right);
  EXPECT_GT(calc.right, rect.right - Width(canvas.Dc(), "WW..."));
  DrawText(canvas.Dc(), text, -1, &rect, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  const RECT ink = Ink(canvas);
  EXPECT_LE(ink.right, calc.right + 1);
  // The three dots are the last ink: low, small and apart.
  const int dots = Width(canvas.Dc(), "...");
  const RECT tail{calc.right - dots, 5, calc.right + 1, 5 + kTextBaseline - 3};
  EXPECT_EQ(CountColour([&](int x, int y) { return canvas.At(x, y); }, tail, kPaper),
            (tail.right - tail.left) * (tail.bottom - tail.top));
}

TEST_F(TextTest, AnOpaqueBackgroundFillsTheLineBoxAndTextOutDrawsAtItsCorner) {
  MemoryCanvas canvas(120, 30);
  SetTextColor(canvas.Dc(), kInk);
  SetBkColor(canvas.Dc(), RGB(255, 255, 0));
  EXPECT_EQ(GetBkMode(canvas.Dc()), OPAQUE) << "the default";
  const int width = Width(canvas.Dc(), "Velikost");
  EXPECT_TRUE(TextOut(canvas.Dc(), 7, 9, "Velikost", -1));
  const RECT box{7, 9, 7 + width, 9 + kTextLineHeight};
  const RECT all{0, 0, 120, 30};
  auto at = [&](int x, int y) { return canvas.At(x, y); };
  const RECT ink = InkBounds(at, all, kPaper);
  EXPECT_TRUE(EqualRect(&ink, &box));
  EXPECT_GT(CountColour(at, box, RGB(255, 255, 0)), width * kTextLineHeight / 2);
}

TEST(TextWithoutFontTest, NothingIsDrawnAndCharactersTakeTheFallbackWidth) {
  SetTextFontFamily("Rivoza No Such Family");
  EXPECT_FALSE(TextFontAvailable());
  {
    MemoryCanvas canvas(60, 20);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    RECT rect{0, 0, 60, 20};
    EXPECT_EQ(DrawText(canvas.Dc(), "Zrušit", -1, &rect, DT_SINGLELINE), kTextLineHeight);
    EXPECT_TRUE(TextOut(canvas.Dc(), 0, 0, "Zrušit", -1));
    const RECT ink = InkBounds([&](int x, int y) { return canvas.At(x, y); }, rect, kPaper);
    EXPECT_TRUE(IsRectEmpty(&ink));
    SIZE size;
    GetTextExtentPoint32(canvas.Dc(), "Zrušit", -1, &size);
    EXPECT_EQ(size.cx, 6 * kFallbackAdvance) << "six characters, eight bytes";
  }
  SetTextFontFamily(nullptr);
}

}  // namespace
