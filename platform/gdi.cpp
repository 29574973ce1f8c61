// Device contexts and the drawing calls of platform/gdi.h.
//
// Sections: system colours and stock objects; device contexts; selection and
// state; drawing.
#include "platform/gdi.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/dc_internal.h"
#include "platform/surface_internal.h"
#include "platform/window.h"

namespace {

// ---------------------------------------------------------------------------
// System colours and stock objects

constexpr int kSysColorCount = 25;

// Our own fixed palette: a light grey face with white highlights and grey
// shadows, black text, a blue selection and caption.
constexpr std::array<COLORREF, kSysColorCount> kSysColors = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(36, 72, 132),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(49, 106, 197),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(120, 120, 120),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_3DHILIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(232, 229, 222),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

// NULL_PEN is the highest stock index (8), so the table has nine slots.
constexpr int kStockCount = NULL_PEN + 1;

// Each object is registered as a stock object; GetStockObject calls this at most once per index.
// NULL_BRUSH uses BrushObject's default constructor rather than a colour.
HGDIOBJ MakeStockObject(int index) {
  switch (index) {
    case WHITE_BRUSH:
      return RegisterStockGdiObject(new BrushObject(RGB(255, 255, 255)));
    case LTGRAY_BRUSH:
      return RegisterStockGdiObject(new BrushObject(RGB(192, 192, 192)));
    case GRAY_BRUSH:
      return RegisterStockGdiObject(new BrushObject(RGB(128, 128, 128)));
    case DKGRAY_BRUSH:
      return RegisterStockGdiObject(new BrushObject(RGB(64, 64, 64)));
    case BLACK_BRUSH:
      return RegisterStockGdiObject(new BrushObject(RGB(0, 0, 0)));
    case NULL_BRUSH:
      return RegisterStockGdiObject(new BrushObject());
    case WHITE_PEN:
      return RegisterStockGdiObject(new PenObject(PS_SOLID, 1, RGB(255, 255, 255)));
    case BLACK_PEN:
      return RegisterStockGdiObject(new PenObject(PS_SOLID, 1, RGB(0, 0, 0)));
    case NULL_PEN:
      return RegisterStockGdiObject(new PenObject(PS_NULL, 1, RGB(0, 0, 0)));
    default:
      return nullptr;
  }
}

// The bitmap every new memory context starts with.
HGDIOBJ StockBitmap() {
  // Made on first use and shared by every memory context, so it is never a context's own bitmap.
  static HGDIOBJ bitmap = RegisterStockGdiObject(new BitmapObject(1, 1, 1));
  return bitmap;
}

// ---------------------------------------------------------------------------
// Device contexts

std::unordered_map<HDC, std::unique_ptr<DeviceContext>>& Contexts() {
  // Owns every context; the handle is the context's own address, so erasing an entry destroys the
  // context.
  static std::unordered_map<HDC, std::unique_ptr<DeviceContext>> contexts;
  return contexts;
}

HDC Register(std::unique_ptr<DeviceContext> context) {
  // Every new context starts with the black pen and white brush selected.
  context->pen = GetStockObject(BLACK_PEN);
  context->brush = GetStockObject(WHITE_BRUSH);
  HDC handle = reinterpret_cast<HDC>(context.get());
  Contexts().emplace(handle, std::move(context));
  return handle;
}

// The window's rectangle (or client area) on its top-level window's surface
// and the part of it that shows: within every parent's client area, and
// nothing while the window is hidden.
void PlaceOnSurface(HWND hwnd, WindowArea area, HWND* top, POINT* origin, RECT* visible) {
  *top = GetAncestor(hwnd, GA_ROOT);
  // Everything is converted to the top-level window's surface coordinates by subtracting its
  // screen position.
  RECT topRect;
  GetWindowRect(*top, &topRect);
  RECT rect;
  if (area == WindowArea::kWindow) {
    GetWindowRect(hwnd, &rect);
  } else {
    // GetClientRect gives (0, 0)-based coordinates; mapping its two corners to the screen puts
    // them in the same space as GetWindowRect.
    GetClientRect(hwnd, &rect);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  }
  // Top-level window at (100, 50) and client area at screen (108, 80): origin becomes (8, 30).
  OffsetRect(&rect, -topRect.left, -topRect.top);
  *origin = POINT{rect.left, rect.top};
  *visible = rect;
  // A hidden window still gets its origin, but an empty visible part.
  if (!IsWindowVisible(hwnd)) {
    SetRectEmpty(visible);
    return;
  }
  // Each ancestor's client area, the top-level window's included, cuts the visible part. A child
  // therefore never shows over its parents' borders or outside them.
  for (HWND parent = GetParent(hwnd); parent != nullptr; parent = GetParent(parent)) {
    RECT client;
    GetClientRect(parent, &client);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -topRect.left, -topRect.top);
    IntersectRect(visible, visible, &client);
  }
  // Finally limited to the surface itself, whose size is the top-level window's.
  const RECT surface{0, 0, topRect.right - topRect.left, topRect.bottom - topRect.top};
  IntersectRect(visible, visible, &surface);
}

template <class T>
T* Selected(HGDIOBJ handle) {
  // Null both for a handle that is not live and for an object of another kind.
  return dynamic_cast<T*>(LookupGdiObject(handle));
}

}  // namespace

// ---------------------------------------------------------------------------
// System colours and stock objects

DWORD GetSysColor(int index) {
  // The result for an unknown index, 0, equals black, so it cannot be told apart from a valid
  // black entry.
  return index >= 0 && index < kSysColorCount ? kSysColors[static_cast<std::size_t>(index)] : 0;
}

HBRUSH GetSysColorBrush(int index) {
  // One brush per colour, made on first request and registered as stock, so every caller shares
  // it.
  static std::array<HGDIOBJ, kSysColorCount> brushes{};
  if (index < 0 || index >= kSysColorCount) return nullptr;
  HGDIOBJ& brush = brushes[static_cast<std::size_t>(index)];
  if (brush == nullptr) brush = RegisterStockGdiObject(new BrushObject(GetSysColor(index)));
  return static_cast<HBRUSH>(brush);
}

HGDIOBJ GetStockObject(int index) {
  // Filled lazily; HOLLOW_BRUSH and NULL_BRUSH share one slot because they are the same index.
  static std::array<HGDIOBJ, kStockCount> objects{};
  if (index < 0 || index >= kStockCount) return nullptr;
  HGDIOBJ& object = objects[static_cast<std::size_t>(index)];
  if (object == nullptr) object = MakeStockObject(index);
  return object;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  return static_cast<HPEN>(RegisterGdiObject(new PenObject(style, width, colour)));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return static_cast<HBRUSH>(RegisterGdiObject(new BrushObject(colour)));
}

// ---------------------------------------------------------------------------
// Device contexts

DeviceContext* LookupDeviceContext(HDC dc) {
  auto& contexts = Contexts();
  auto it = contexts.find(dc);
  // Null for a handle that was never made or was already released or deleted.
  return it == contexts.end() ? nullptr : it->second.get();
}

// Gives the pixels a context draws on and the clip in surface or bitmap coordinates. The clip
// starts as the context's area, is narrowed by the clip rectangle, then by the canvas bounds.
// Returns false when nothing is left.
bool DrawingTarget(const DeviceContext& dc, Canvas* canvas, RECT* clip) {
  switch (dc.kind) {
    case DeviceContext::Kind::kScreen:
      // The screen context has no pixels, so nothing it draws lands anywhere.
      return false;
    case DeviceContext::Kind::kWindow:
      // A hidden window shows nowhere: its surface is not even made.
      if (!IsWindow(dc.window) || IsRectEmpty(&dc.area)) return false;
      *canvas = WindowSurfaceCanvas(dc.top);
      *clip = dc.area;
      break;
    case DeviceContext::Kind::kMemory: {
      auto* bitmap = Selected<BitmapObject>(dc.bitmap);
      if (bitmap == nullptr) return false;
      *canvas = BitmapCanvas(*bitmap);
      *clip = canvas->Bounds();
      break;
    }
  }
  if (canvas->Empty()) return false;
  const RECT bounds = canvas->Bounds();
  // dc.clip is kept in the same coordinates as area (IntersectClipRect shifts it by origin), so
  // the two intersect directly.
  if (dc.clipped) IntersectRect(clip, clip, &dc.clip);
  return IntersectRect(clip, clip, &bounds) != FALSE;
}

HDC CreateWindowContext(HWND hwnd, WindowArea area, const RECT* limit) {
  if (!IsWindow(hwnd)) return nullptr;
  auto context = std::make_unique<DeviceContext>();
  context->kind = DeviceContext::Kind::kWindow;
  context->window = hwnd;
  PlaceOnSurface(hwnd, area, &context->top, &context->origin, &context->area);
  // limit is in the window's own coordinates and is shifted by origin into surface ones. With
  // origin (8, 30), {0, 0, 10, 10} becomes {8, 30, 18, 40}.
  if (limit != nullptr) {
    RECT bound = *limit;
    OffsetRect(&bound, context->origin.x, context->origin.y);
    IntersectRect(&context->area, &context->area, &bound);
  }
  // area is computed once here; moving or showing the window later does not change a live context.
  return Register(std::move(context));
}

// Scans every live context, so a stock object selected by default counts as selected.
bool IsSelectedIntoDeviceContext(HGDIOBJ object) {
  for (const auto& [handle, context] : Contexts()) {
    if (context->pen == object || context->brush == object || context->bitmap == object) {
      return true;
    }
  }
  return false;
}

HDC CreateCompatibleDC(HDC /*dc*/) {
  auto context = std::make_unique<DeviceContext>();
  context->kind = DeviceContext::Kind::kMemory;
  // A new memory context has the shared stock bitmap until a real one is selected.
  context->bitmap = StockBitmap();
  return Register(std::move(context));
}

// Erases a context of any kind, window ones included, without the surface notification ReleaseDC
// sends.
BOOL DeleteDC(HDC dc) { return Contexts().erase(dc) != 0 ? TRUE : FALSE; }

HDC GetDC(HWND hwnd) {
  // A null window gives a screen context, which DrawingTarget refuses, so it never draws.
  if (hwnd == nullptr) {
    auto context = std::make_unique<DeviceContext>();
    context->kind = DeviceContext::Kind::kScreen;
    return Register(std::move(context));
  }
  return CreateWindowContext(hwnd, WindowArea::kClient, nullptr);
}

HDC GetWindowDC(HWND hwnd) { return CreateWindowContext(hwnd, WindowArea::kWindow, nullptr); }

int ReleaseDC(HWND /*hwnd*/, HDC dc) {
  const DeviceContext* context = LookupDeviceContext(dc);
  // Memory contexts are refused here; they go through DeleteDC.
  if (context == nullptr || context->kind == DeviceContext::Kind::kMemory) return 0;
  // top is read before erasing because erasing destroys the context.
  const HWND top = context->kind == DeviceContext::Kind::kWindow ? context->top : nullptr;
  Contexts().erase(dc);
  if (top != nullptr) NotifySurfaceChanged(top);
  return 1;
}

int LiveDeviceContextCount() { return static_cast<int>(Contexts().size()); }

// ---------------------------------------------------------------------------
// Selection and state

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  // Nothing is freed or owned here: the caller gets the previous handle back and stays responsible
  // for it.
  DeviceContext* context = LookupDeviceContext(dc);
  GdiObject* selected = LookupGdiObject(object);
  if (context == nullptr || selected == nullptr) return nullptr;
  // Pens and brushes go into a context of any kind, the screen included.
  if (dynamic_cast<PenObject*>(selected) != nullptr) return std::exchange(context->pen, object);
  if (dynamic_cast<BrushObject*>(selected) != nullptr) {
    return std::exchange(context->brush, object);
  }
  auto* bitmap = dynamic_cast<BitmapObject*>(selected);
  // A bitmap goes only into a memory context, and only when it has pixel bits.
  if (bitmap == nullptr || context->kind != DeviceContext::Kind::kMemory) return nullptr;
  if (bitmap->Bits() == nullptr) return nullptr;
  return std::exchange(context->bitmap, object);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  const DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr) return nullptr;
  switch (kind) {
    case OBJ_PEN:
      return context->pen;
    case OBJ_BRUSH:
      return context->brush;
    case OBJ_BITMAP:
      return context->bitmap;
    default:
      return nullptr;
  }
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  DeviceContext* context = LookupDeviceContext(dc);
  // std::exchange stores the new colour and returns the old one.
  return context != nullptr ? std::exchange(context->textColor, colour) : CLR_INVALID;
}

COLORREF GetTextColor(HDC dc) {
  const DeviceContext* context = LookupDeviceContext(dc);
  return context != nullptr ? context->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  DeviceContext* context = LookupDeviceContext(dc);
  return context != nullptr ? std::exchange(context->bkColor, colour) : CLR_INVALID;
}

COLORREF GetBkColor(HDC dc) {
  const DeviceContext* context = LookupDeviceContext(dc);
  return context != nullptr ? context->bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  DeviceContext* context = LookupDeviceContext(dc);
  // Both valid modes are nonzero, so 0 clearly signals failure.
  if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(context->bkMode, mode);
}

int GetBkMode(HDC dc) {
  const DeviceContext* context = LookupDeviceContext(dc);
  return context != nullptr ? context->bkMode : 0;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr) return ERROR;
  RECT rect{left, top, right, bottom};
  // Shifts from logical into surface coordinates so the clip compares directly with the context's
  // area. With origin (8, 30), (0, 0, 50, 20) becomes (8, 30, 58, 50).
  OffsetRect(&rect, context->origin.x, context->origin.y);
  // The first call sets the clip; later calls can only narrow it.
  if (context->clipped) {
    IntersectRect(&context->clip, &context->clip, &rect);
  } else {
    // An empty or inverted rectangle is stored as the all-empty RECT, so nothing can be drawn
    // afterwards.
    context->clip = IsRectEmpty(&rect) ? RECT{} : rect;
    context->clipped = true;
  }
  RECT box;
  // The result also reflects the area and canvas, through GetClipBox.
  return GetClipBox(dc, &box);
}

int GetClipBox(HDC dc, RECT* rect) {
  const DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr || rect == nullptr) return ERROR;
  Canvas canvas;
  RECT clip;
  if (!DrawingTarget(*context, &canvas, &clip)) {
    SetRectEmpty(rect);
    // Reported for a screen context, a hidden or destroyed window, or a clip with nothing left.
    return NULLREGION;
  }
  // Back into logical coordinates: (8, 30, 58, 50) with origin (8, 30) gives (0, 0, 50, 20).
  OffsetRect(&clip, -context->origin.x, -context->origin.y);
  *rect = clip;
  return SIMPLEREGION;
}
