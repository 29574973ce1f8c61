/*
 * Keeps one pixel buffer per top-level window in a function-local map keyed by HWND, and hands it
 * out three ways: as a drawing Canvas, as raw BGR pixels for a display backend, or as RGB
 * screenshots. WindowSurfaceCanvas is the only place a buffer is made or resized; a size change
 * reallocates it, fills it with COLOR_BTNFACE and fires the changed hook. CaptureWindow paints
 * pending updates before copying, and CaptureScreenArea composites several such captures over the
 * desktop colour, then adds the drag image. Entries stay in the map until DiscardWindowSurface
 * erases them.
 */
#include "platform/surface.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/gdi.h"
#include "platform/gdi_object.h"
#include "platform/image_list.h"
#include "platform/surface_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

// Three bytes per pixel with no row padding, so a row's stride is always width * 3.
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

// Node-based map, so a Surface stays at the same address when other windows are added; only
// reassigning its pixels moves the buffer.
std::unordered_map<HWND, Surface>& Surfaces() {
  static std::unordered_map<HWND, Surface> surfaces;
  return surfaces;
}

// Empty until SetSurfaceChangedHook gives it a function; NotifySurfaceChanged tests for that.
SurfaceChangedHook& ChangedHook() {
  static SurfaceChangedHook hook;
  return hook;
}

}  // namespace

Canvas WindowSurfaceCanvas(HWND top) {
  RECT rect;
  // Child windows never get their own entry; only a live window with no parent and a readable
  // rectangle does.
  if (!IsWindow(top) || GetParent(top) != nullptr || !GetWindowRect(top, &rect)) return {};
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // The product is taken in long long so that a huge rectangle cannot overflow int before it is
  // compared with the limit.
  if (width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height * kBytesPerPixel > kMaxSurfaceBytes) {
    return {};
  }
  // On first use operator[] inserts a 0 x 0 Surface, which never matches a positive size, so it
  // takes the allocation branch below.
  Surface& surface = Surfaces()[top];
  // A resize drops the old contents entirely rather than keeping any of them.
  if (surface.width != width || surface.height != height) {
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<std::size_t>(width) * height * kBytesPerPixel, 0);
    Canvas canvas{surface.pixels.data(), static_cast<std::ptrdiff_t>(width) * kBytesPerPixel, width,
                  height, 24};
    FillArea(canvas, canvas.Bounds(), canvas.Bounds(), GetSysColor(COLOR_BTNFACE));
    NotifySurfaceChanged(top);
  }
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * kBytesPerPixel;
  return Canvas{surface.pixels.data(), stride, width, height, 24};
}

void DiscardWindowSurface(HWND top) { Surfaces().erase(top); }

void NotifySurfaceChanged(HWND top) {
  // A copy: the hook may replace itself.
  if (const SurfaceChangedHook hook = ChangedHook()) hook(top);
}

void SetSurfaceChangedHook(SurfaceChangedHook hook) { ChangedHook() = std::move(hook); }

bool PeekWindowSurface(HWND top, SurfacePixels* pixels) {
  // Reads only what exists: false before the first WindowSurfaceCanvas call for this window, and
  // it never paints or allocates.
  if (!IsWindow(top) || GetParent(top) != nullptr) return false;
  auto it = Surfaces().find(top);
  if (it == Surfaces().end() || it->second.pixels.empty()) return false;
  const Surface& surface = it->second;
  if (pixels != nullptr) {
    *pixels = SurfacePixels{surface.pixels.data(), surface.width, surface.height,
                            static_cast<std::ptrdiff_t>(surface.width) * kBytesPerPixel};
  }
  return true;
}

bool CaptureWindow(HWND top, int* width, int* height, std::vector<unsigned char>* rgb) {
  if (!IsWindow(top) || GetParent(top) != nullptr) return false;
  // Pending paints are flushed into the surfaces first, so the copy shows the current state.
  UpdateWindow(top);
  for (HWND owned : WindowsOwnedBy(top)) UpdateWindow(owned);
  // This may create the surface, filled with the button-face colour, if nothing has drawn yet.
  const Canvas canvas = WindowSurfaceCanvas(top);
  if (canvas.Empty()) return false;
  if (width != nullptr) *width = canvas.width;
  if (height != nullptr) *height = canvas.height;
  if (rgb == nullptr) return true;
  rgb->resize(static_cast<std::size_t>(canvas.width) * canvas.height * kBytesPerPixel);
  unsigned char* out = rgb->data();
  // Canvas rows may be stride bytes apart, while the output is packed; swapping bytes 0 and 2
  // turns blue, green, red into red, green, blue.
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

bool CaptureScreenArea(HWND top, RECT* area, int* width, int* height,
                       std::vector<unsigned char>* rgb) {
  if (!IsWindow(top) || GetParent(top) != nullptr) return false;
  // top goes first, so windows made later are copied over it where they overlap.
  std::vector<HWND> shown{top};
  for (HWND above : TopLevelWindowsAfter(top)) {
    if (IsWindowVisible(above)) shown.push_back(above);
  }
  // Bounds starts as top's rectangle and grows to the union. For example, top at
  // (100,100)-(500,400) and a dialog at (50,200)-(300,450) give (50,100)-(500,450), so w = 450 and
  // h = 350.
  RECT bounds{};
  GetWindowRect(top, &bounds);
  for (HWND window : shown) {
    RECT rect;
    GetWindowRect(window, &rect);
    bounds = RECT{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                  std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
  }
  const long long w = static_cast<long long>(bounds.right) - bounds.left;
  const long long h = static_cast<long long>(bounds.bottom) - bounds.top;
  if (w <= 0 || h <= 0 || w * h * kBytesPerPixel > kMaxSurfaceBytes) return false;

  const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
  std::vector<unsigned char> picture(static_cast<std::size_t>(w * h * kBytesPerPixel));
  for (std::size_t i = 0; i < picture.size(); i += kBytesPerPixel) {
    // The picture is red, green, blue, unlike the BGR surfaces.
    picture[i] = static_cast<unsigned char>(GetRValue(desktop));
    picture[i + 1] = static_cast<unsigned char>(GetGValue(desktop));
    picture[i + 2] = static_cast<unsigned char>(GetBValue(desktop));
  }
  bool any = false;
  for (HWND window : shown) {
    int shotWidth = 0;
    int shotHeight = 0;
    std::vector<unsigned char> shot;
    // A window whose capture fails leaves the desktop colour showing where it lies.
    if (!CaptureWindow(window, &shotWidth, &shotHeight, &shot)) continue;
    any = true;
    RECT rect;
    GetWindowRect(window, &rect);
    const std::size_t rowBytes = static_cast<std::size_t>(shotWidth) * kBytesPerPixel;
    for (int y = 0; y < shotHeight; ++y) {
      // Row y of a window lands at its offset within bounds. With the numbers above, row 0 of top
      // starts at (0 * 450 + 50) * 3 = 150. Each rectangle lies inside bounds, so each row fits.
      const std::size_t offset =
          (static_cast<std::size_t>(rect.top - bounds.top + y) * static_cast<std::size_t>(w) +
           static_cast<std::size_t>(rect.left - bounds.left)) *
          kBytesPerPixel;
      std::copy_n(shot.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes,
                  picture.data() + offset);
    }
  }
  // If no window could be captured, no output is written.
  if (!any) return false;
  // The drag image goes over every window, as on the screen.
  PaintDragImage(picture.data(), static_cast<int>(w), static_cast<int>(h),
                 POINT{bounds.left, bounds.top});
  if (area != nullptr) *area = bounds;
  if (width != nullptr) *width = static_cast<int>(w);
  if (height != nullptr) *height = static_cast<int>(h);
  if (rgb != nullptr) *rgb = std::move(picture);
  return true;
}
