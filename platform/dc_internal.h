// Device contexts inside the platform core (not for components): what the
// drawing calls, text and DrawDib share.
#pragma once

#include "platform/gdi.h"
#include "platform/raster.h"

struct DeviceContext {
  enum class Kind { kScreen, kWindow, kMemory };
  Kind kind = Kind::kMemory;
  HWND window = nullptr;     // window contexts
  HWND top = nullptr;        // the top-level window whose surface they draw on
  POINT origin;              // where logical 0, 0 lies on the canvas
  RECT area;                 // window contexts: the part of the canvas they may draw on
  bool clipped = false;      // IntersectClipRect has narrowed the clip
  RECT clip;                 // then the clip, canvas coordinates
  HGDIOBJ bitmap = nullptr;  // memory contexts
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  POINT position;  // MoveToEx, LineTo
};

// The context behind a live handle, or null.
DeviceContext* LookupDeviceContext(HDC dc);

// The canvas a drawing call of the context works on and its clip (canvas
// coordinates, within the canvas); false when nothing can be drawn.
bool DrawingTarget(const DeviceContext& dc, Canvas* canvas, RECT* clip);

// A context on the window's client area or whole window, clipped to the part
// that shows and, when limit is not null, to limit (in the area's own
// coordinates). Released with ReleaseDC.
enum class WindowArea { kClient, kWindow };
HDC CreateWindowContext(HWND hwnd, WindowArea area, const RECT* limit);

// True when the object is selected into a live context.
bool IsSelectedIntoDeviceContext(HGDIOBJ object);
