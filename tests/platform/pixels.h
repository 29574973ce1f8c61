// Pixels for drawing tests: a 24-bit bitmap selected into a memory context,
// screenshots of windows, and pictures of pixels as rows of characters.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace testing_pixels {

// A width x height DIB section filled with a colour, selected into a memory
// context. At reads the bitmap's own bits (bottom row first, blue, green,
// red), so what it sees is what drawing did to the bitmap.
class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255))
      : m_width(width), m_height(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<unsigned char*>(bits);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, width, height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
  }
  ~MemoryCanvas() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  HDC Dc() const { return m_dc; }
  HBITMAP Bitmap() const { return m_bitmap; }
  const unsigned char* Bits() const { return m_bits; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Stride() const { return (m_width * 3 + 3) / 4 * 4; }

  COLORREF At(int x, int y) const {
    const unsigned char* p =
        m_bits + static_cast<std::ptrdiff_t>(m_height - 1 - y) * Stride() + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }

 private:
  int m_width;
  int m_height;
  HBITMAP m_bitmap = nullptr;
  unsigned char* m_bits = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_old = nullptr;
};

// A top-level window's surface as CaptureWindow gives it, read in window
// coordinates or in any of its windows' client coordinates.
struct Screenshot {
  HWND top = nullptr;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  bool Take(HWND window) {
    top = window;
    return CaptureWindow(window, &width, &height, &rgb);
  }
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
  // Where a client point of hwnd lies in the screenshot.
  POINT FromClient(HWND hwnd, POINT point) const {
    ClientToScreen(hwnd, &point);
    RECT window;
    GetWindowRect(top, &window);
    return POINT{point.x - window.left, point.y - window.top};
  }
  COLORREF AtClient(HWND hwnd, int x, int y) const {
    const POINT at = FromClient(hwnd, POINT{x, y});
    return At(at.x, at.y);
  }
};

using PixelReader = std::function<COLORREF(int x, int y)>;

// The smallest rectangle around the pixels of area that differ from the
// background; empty when there are none.
inline RECT InkBounds(const PixelReader& at, const RECT& area, COLORREF background) {
  RECT bounds{};
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (at(x, y) == background) continue;
      const RECT pixel{x, y, x + 1, y + 1};
      UnionRect(&bounds, &bounds, &pixel);
    }
  }
  return bounds;
}

inline int CountColour(const PixelReader& at, const RECT& area, COLORREF colour) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += at(x, y) == colour ? 1 : 0;
  }
  return count;
}

// How far a pixel lies on the way from one colour to another when it is a
// blend of the two, as anti-aliased text is of its background and its
// colour: 0 the first, 1 the second; -1 when it is no such blend (a channel
// more than 2 levels off).
inline double BlendShare(COLORREF pixel, COLORREF from, COLORREF to) {
  const int channels[3][3] = {{static_cast<int>(GetRValue(pixel)),
                               static_cast<int>(GetRValue(from)), static_cast<int>(GetRValue(to))},
                              {static_cast<int>(GetGValue(pixel)),
                               static_cast<int>(GetGValue(from)), static_cast<int>(GetGValue(to))},
                              {static_cast<int>(GetBValue(pixel)),
                               static_cast<int>(GetBValue(from)), static_cast<int>(GetBValue(to))}};
  // The share from the channel that changes most, checked on all three.
  int widest = 0;
  for (int c = 1; c < 3; ++c) {
    if (std::abs(channels[c][2] - channels[c][1]) >
        std::abs(channels[widest][2] - channels[widest][1])) {
      widest = c;
    }
  }
  const int span = channels[widest][2] - channels[widest][1];
  if (span == 0) return pixel == from ? 0.0 : -1.0;
  const double share = static_cast<double>(channels[widest][0] - channels[widest][1]) / span;
  for (const auto& channel : channels) {
    const double expected = channel[1] + share * (channel[2] - channel[1]);
    if (std::abs(expected - channel[0]) > 2.0) return -1.0;
  }
  return share;
}

// The strongest ink of colour to over the background from in area: the
// largest share of any pixel that is not the background; -1 when a pixel
// is neither background nor a blend of the two (ink of another colour).
inline double StrongestInk(const PixelReader& at, const RECT& area, COLORREF from, COLORREF to) {
  double strongest = 0.0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF pixel = at(x, y);
      if (pixel == from) continue;
      const double share = BlendShare(pixel, from, to);
      if (share < 0.0) return -1.0;
      strongest = std::max(strongest, share);
    }
  }
  return strongest;
}

// The area as rows of characters, one per pixel, by the colours' names ('?'
// for a colour without one).
inline std::vector<std::string> Picture(const PixelReader& at, const RECT& area,
                                        const std::map<COLORREF, char>& names) {
  std::vector<std::string> rows;
  for (int y = area.top; y < area.bottom; ++y) {
    std::string row;
    for (int x = area.left; x < area.right; ++x) {
      auto it = names.find(at(x, y));
      row += it != names.end() ? it->second : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testing_pixels
