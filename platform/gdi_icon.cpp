// DrawIcon: module icons from their pixels, stock icons as pictures of our
// own, made once at 32 x 32 with soft edges.
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "platform/cursor.h"
#include "platform/dc_internal.h"
#include "platform/gdi.h"

namespace {

constexpr int kStockIconSize = 32;
constexpr int kSamples = 4;  // per axis, for the soft edges of discs and triangles

using Picture = std::vector<std::uint32_t>;  // 0xAARRGGBB, top row first

std::uint32_t Argb(unsigned alpha, COLORREF colour) {
  return (alpha << 24) | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Paints colour over the picture where inside says a point is, with the
// share of kSamples x kSamples points of each pixel as its coverage.
template <class Inside>
void PaintShape(Picture& picture, COLORREF colour, Inside inside) {
  for (int y = 0; y < kStockIconSize; ++y) {
    for (int x = 0; x < kStockIconSize; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples;
          const double py = y + (sy + 0.5) / kSamples;
          if (inside(px, py)) ++hits;
        }
      }
      if (hits == 0) continue;
      // Over what is there, both with straight (not premultiplied) alpha.
      const double over = static_cast<double>(hits) / (kSamples * kSamples);
      std::uint32_t& pixel = picture[static_cast<std::size_t>(y) * kStockIconSize + x];
      const double under = (pixel >> 24) / 255.0;
      const double out = over + under * (1.0 - over);
      auto mix = [&](unsigned below, unsigned above) {
        return static_cast<unsigned>(
            std::lround((above * over + below * under * (1.0 - over)) / out));
      };
      const unsigned red = mix((pixel >> 16) & 0xFFu, GetRValue(colour));
      const unsigned green = mix((pixel >> 8) & 0xFFu, GetGValue(colour));
      const unsigned blue = mix(pixel & 0xFFu, GetBValue(colour));
      const auto alpha = static_cast<unsigned>(std::lround(out * 255.0));
      pixel = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
  }
}

// A mark drawn from a pattern ('#' set) at twice its size from x, y.
void PaintPattern(Picture& picture, COLORREF colour, int x, int y,
                  std::initializer_list<const char*> rows) {
  int row = 0;
  for (const char* line : rows) {
    for (int col = 0; line[col] != '\0'; ++col) {
      if (line[col] != '#') continue;
      for (int k = 0; k < 4; ++k) {
        const int px = x + 2 * col + k % 2;
        const int py = y + 2 * row + k / 2;
        picture[static_cast<std::size_t>(py) * kStockIconSize + px] = Argb(255, colour);
      }
    }
    ++row;
  }
}

bool InDisc(double x, double y) {
  const double dx = x - kStockIconSize / 2.0;
  const double dy = y - kStockIconSize / 2.0;
  return dx * dx + dy * dy <= 15.0 * 15.0;
}

Picture MakeStockPicture(UINT id) {
  Picture picture(static_cast<std::size_t>(kStockIconSize) * kStockIconSize, 0);
  const COLORREF white = RGB(255, 255, 255);
  switch (id) {
    case 32513:  // IDI_HAND: a red disc with a white cross
      PaintShape(picture, RGB(200, 30, 30), InDisc);
      PaintShape(picture, white, [](double x, double y) {
        const bool inBox = x > 9.5 && x < 22.5 && y > 9.5 && y < 22.5;
        return inBox && (std::fabs(x - y) < 2.2 || std::fabs(x + y - 32.0) < 2.2);
      });
      break;
    case 32514:  // IDI_QUESTION: a blue disc with a white question mark
      PaintShape(picture, RGB(40, 90, 190), InDisc);
      PaintPattern(picture, white, 9, 5,
                   {"..####..", ".##..##.", ".#....##", "......##", ".....##.", "....##..",
                    "...##...", "...##...", "........", "...##...", "...##..."});
      break;
    case 32515:  // IDI_EXCLAMATION: a yellow triangle with a black mark
      PaintShape(picture, RGB(240, 200, 40), [](double x, double y) {
        // Apex at 16, 2; base from 2 to 30 at 29.
        if (y < 2.0 || y > 29.0) return false;
        const double half = (y - 2.0) * 14.0 / 27.0;
        return std::fabs(x - 16.0) <= half;
      });
      PaintPattern(picture, RGB(0, 0, 0), 14, 9,
                   {"##", "##", "##", "##", "##", "##", "..", "##", "##"});
      break;
    case 32516:  // IDI_ASTERISK: a blue disc with a white i
      PaintShape(picture, RGB(40, 90, 190), InDisc);
      PaintPattern(picture, white, 12, 6,
                   {"..##", "..##", "....", ".###", "..##", "..##", "..##", "..##", ".####"});
      break;
    default:  // IDI_APPLICATION: a small window with a title bar
      PaintShape(picture, RGB(64, 64, 64),
                 [](double x, double y) { return x > 2 && x < 30 && y > 4 && y < 28; });
      PaintShape(picture, white,
                 [](double x, double y) { return x > 3 && x < 29 && y > 10 && y < 27; });
      PaintShape(picture, RGB(36, 72, 132),
                 [](double x, double y) { return x > 3 && x < 29 && y > 5 && y < 10; });
      break;
  }
  return picture;
}

const Picture& StockPicture(UINT id) {
  static std::map<UINT, Picture> pictures;
  auto it = pictures.find(id);
  if (it == pictures.end()) it = pictures.emplace(id, MakeStockPicture(id)).first;
  return it->second;
}

}  // namespace

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr || icon == nullptr) return FALSE;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  if (const UINT stock = StockIconId(icon); stock != 0) {
    pixels = StockPicture(stock);
    width = kStockIconSize;
    height = kStockIconSize;
  } else if (!GetIconPixels(icon, &width, &height, &pixels)) {
    return FALSE;
  }
  Canvas canvas;
  RECT clip;
  if (DrawingTarget(*context, &canvas, &clip)) {
    BlendArgb(canvas, clip, x + context->origin.x, y + context->origin.y, pixels.data(), width,
              height);
  }
  return TRUE;
}
