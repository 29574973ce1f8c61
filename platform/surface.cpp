#include "platform/surface.h"

#include <unordered_map>

#include "platform/gdi.h"
#include "platform/surface_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

constexpr int kBytesPerPixel = 3;
// Larger than any screen: a window beyond it gets no surface and shows
// nothing, rather than exhausting memory.
constexpr long long kMaxSurfaceBytes = 1LL << 28;

// Top row first, blue, green, red.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

std::unordered_map<HWND, Surface>& Surfaces() {
  static std::unordered_map<HWND, Surface> surfaces;
  return surfaces;
}

}  // namespace

Canvas WindowSurfaceCanvas(HWND top) {
  RECT rect;
  if (!IsWindow(top) || GetParent(top) != nullptr || !GetWindowRect(top, &rect)) return {};
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height * kBytesPerPixel > kMaxSurfaceBytes) {
    return {};
  }
  Surface& surface = Surfaces()[top];
  if (surface.width != width || surface.height != height) {
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<std::size_t>(width) * height * kBytesPerPixel, 0);
    Canvas canvas{surface.pixels.data(), static_cast<std::ptrdiff_t>(width) * kBytesPerPixel, width,
                  height, 24};
    FillArea(canvas, canvas.Bounds(), canvas.Bounds(), GetSysColor(COLOR_BTNFACE));
  }
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * kBytesPerPixel;
  return Canvas{surface.pixels.data(), stride, width, height, 24};
}

void DiscardWindowSurface(HWND top) { Surfaces().erase(top); }

bool CaptureWindow(HWND top, int* width, int* height, std::vector<unsigned char>* rgb) {
  if (!IsWindow(top) || GetParent(top) != nullptr) return false;
  UpdateWindow(top);
  for (HWND owned : WindowsOwnedBy(top)) UpdateWindow(owned);
  const Canvas canvas = WindowSurfaceCanvas(top);
  if (canvas.Empty()) return false;
  if (width != nullptr) *width = canvas.width;
  if (height != nullptr) *height = canvas.height;
  if (rgb == nullptr) return true;
  rgb->resize(static_cast<std::size_t>(canvas.width) * canvas.height * kBytesPerPixel);
  unsigned char* out = rgb->data();
  for (int y = 0; y < canvas.height; ++y) {
    const unsigned char* in = canvas.Row(y);
    for (int x = 0; x < canvas.width; ++x, in += kBytesPerPixel, out += kBytesPerPixel) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return true;
}
