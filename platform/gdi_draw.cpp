// The drawing calls of platform/gdi.h: each looks up its context, turns
// logical coordinates into canvas coordinates and hands the pixels to the
// painters of platform/raster.h, which clip.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/dc_internal.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace {

// A context ready to draw: its canvas, its clip and the offset from logical
// to canvas coordinates.
struct Target {
  // Set by Acquire from the handle; canvas and clip are filled only when Acquire returns true.
  DeviceContext* context = nullptr;
  Canvas canvas;
  RECT clip;

  // Shifts by the context's origin: with origin (10, 5), logical {0, 0, 4, 4} becomes {10, 5, 14,
  // 9}. The clip is already in canvas coordinates, as SetPixel's test against it shows.
  RECT ToCanvas(RECT rect) const {
    OffsetRect(&rect, context->origin.x, context->origin.y);
    return rect;
  }
  void Fill(const RECT& logical, COLORREF colour) const {
    FillArea(canvas, clip, ToCanvas(logical), colour);
  }
};

// False when the context is not live or has nothing to draw on.
bool Acquire(HDC dc, Target* target) {
  // context is stored before DrawingTarget runs, so it is set even when Acquire answers false for
  // lack of a canvas.
  target->context = LookupDeviceContext(dc);
  return target->context != nullptr &&
         DrawingTarget(*target->context, &target->canvas, &target->clip);
}

// A stale handle or a handle of another kind gives null, which callers treat as nothing to paint.
const BrushObject* SelectedBrush(const DeviceContext& context) {
  return dynamic_cast<const BrushObject*>(LookupGdiObject(context.brush));
}

const PenObject* SelectedPen(const DeviceContext& context) {
  return dynamic_cast<const PenObject*>(LookupGdiObject(context.pen));
}

// The square a pen of width w puts at x, y.
RECT PenSquare(int x, int y, int width) {
  const int before = (width - 1) / 2;
  const int after = width / 2;
  return RECT{x - before, y - before, x + after + 1, y + after + 1};
}

// A line from one point to another without its last point.
void DrawLine(const Target& target, POINT from, POINT to) {
  const PenObject* pen = SelectedPen(*target.context);
  if (pen == nullptr || !pen->Draws()) return;
  const int width = pen->Width();
  const COLORREF colour = pen->Colour();
  // Straight lines are one fill.
  if (from.y == to.y || from.x == to.x) {
    // A zero-length line draws nothing, since its only point is the excluded last point.
    if (from.x == to.x && from.y == to.y) return;
    RECT first = PenSquare(from.x, from.y, width);
    // The pixel before the last one: one step back from to.
    const int stepX = to.x > from.x ? 1 : (to.x < from.x ? -1 : 0);
    const int stepY = to.y > from.y ? 1 : (to.y < from.y ? -1 : 0);
    // From (0, 0) to (5, 0) at width 1: first is {0, 0, 1, 1}, last sits at (4, 0) as {4, 0, 5,
    // 1}, and the band {0, 0, 5, 1} covers x from 0 to 4.
    RECT last = PenSquare(to.x - stepX, to.y - stepY, width);
    RECT band;
    UnionRect(&band, &first, &last);
    target.Fill(band, colour);
    return;
  }
  // Integer line stepping with an error term: dy is kept negative, and each pass fills a pen
  // square at the current point and then steps in x, y or both, so the loop stops on reaching to
  // without drawing it.
  const int dx = std::abs(to.x - from.x);
  const int dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  int x = from.x;
  int y = from.y;
  while (x != to.x || y != to.y) {
    target.Fill(PenSquare(x, y, width), colour);
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// The colours of the top-left and bottom-right lines of an edge part.
struct EdgeColours {
  int topLeft;
  int bottomRight;
};

// The two colours are system colour indices resolved through GetSysColor. The light top and left
// lines stop one pixel short, while the dark bottom and right lines run the full length and take
// the corners: for {0, 0, 4, 3} the top is {0, 0, 3, 1} and the right is {3, 0, 4, 3}.
void DrawEdgeLine(const Target& target, const RECT& r, EdgeColours colours) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  const COLORREF light = GetSysColor(colours.topLeft);
  const COLORREF dark = GetSysColor(colours.bottomRight);
  target.Fill(RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
  target.Fill(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, light);
  target.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  target.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
}

}  // namespace

// Returns 0 for a null rect, a handle that is not a live brush or a dead context, and 1 otherwise,
// even when the null brush or a missing canvas means nothing is painted.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Target target;
  const auto* object = dynamic_cast<const BrushObject*>(LookupGdiObject(brush));
  if (rect == nullptr || object == nullptr || LookupDeviceContext(dc) == nullptr) return 0;
  if (object->Paints() && Acquire(dc, &target)) target.Fill(*rect, object->Colour());
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Target target;
  const auto* object = dynamic_cast<const BrushObject*>(LookupGdiObject(brush));
  if (rect == nullptr || object == nullptr || LookupDeviceContext(dc) == nullptr) return 0;
  const RECT& r = *rect;
  if (!object->Paints() || IsRectEmpty(&r) || !Acquire(dc, &target)) return 1;
  const COLORREF colour = object->Colour();
  // Top and bottom run the full width and the sides the full height, so each corner is painted
  // twice in the same colour.
  target.Fill(RECT{r.left, r.top, r.right, r.top + 1}, colour);
  target.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  target.Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  target.Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (LookupDeviceContext(dc) == nullptr) return FALSE;
  // Swapping lets the corners be given in either order.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  Target target;
  // A zero-width or zero-height rectangle draws nothing but still succeeds.
  if (right == left || bottom == top || !Acquire(dc, &target)) return TRUE;
  if (const BrushObject* brush = SelectedBrush(*target.context); brush && brush->Paints()) {
    // The fill stays one pixel inside the edges; the pen border drawn next covers that ring.
    target.Fill(RECT{left + 1, top + 1, right - 1, bottom - 1}, brush->Colour());
  }
  const PenObject* pen = SelectedPen(*target.context);
  if (pen == nullptr || !pen->Draws()) return TRUE;
  // Each border line w pixels thick: (w - 1) / 2 outside it, w / 2 inside.
  const int outside = (pen->Width() - 1) / 2;
  const int inside = pen->Width() / 2;
  const COLORREF colour = pen->Colour();
  // At width 1, outside and inside are 0 and Rectangle(0, 0, 10, 10) gives bands such as {0, 0,
  // 10, 1} and {9, 0, 10, 10}; at width 3 the top band is {-1, -1, 11, 2}, three rows centred on
  // row 0, and the bottom band is centred on row 9.
  const int l = left - outside;
  const int t = top - outside;
  const int r = right + outside;
  const int b = bottom + outside;
  target.Fill(RECT{l, t, r, top + inside + 1}, colour);
  target.Fill(RECT{l, bottom - 1 - inside, r, b}, colour);
  target.Fill(RECT{l, t, left + inside + 1, b}, colour);
  target.Fill(RECT{right - 1 - inside, t, r, b}, colour);
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr) return FALSE;
  // Written before the position changes, so previous receives the old point.
  if (previous != nullptr) *previous = context->position;
  context->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DeviceContext* context = LookupDeviceContext(dc);
  if (context == nullptr) return FALSE;
  // The position moves to (x, y) even when there is no canvas, so the next LineTo starts from
  // there.
  const POINT from = std::exchange(context->position, POINT{x, y});
  Target target;
  if (Acquire(dc, &target)) DrawLine(target, from, POINT{x, y});
  return TRUE;
}

// Fewer than two points is a failure. Each segment leaves out its end, but the next segment starts
// on it, so only the final point goes undrawn; the current position is neither used nor changed.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (LookupDeviceContext(dc) == nullptr || points == nullptr || count < 2) return FALSE;
  Target target;
  if (!Acquire(dc, &target)) return TRUE;
  for (int i = 1; i < count; ++i) DrawLine(target, points[i - 1], points[i]);
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  Target target;
  if (!Acquire(dc, &target)) return CLR_INVALID;
  const POINT at{x + target.context->origin.x, y + target.context->origin.y};
  // Points outside the clip are refused here, before anything is written.
  if (!PtInRect(&target.clip, at)) return CLR_INVALID;
  PutPixel(target.canvas, target.clip, at.x, at.y, colour);
  COLORREF written = CLR_INVALID;
  ReadPixel(target.canvas, target.clip, at.x, at.y, &written);
  // The answer is the colour read back after the write, not the colour asked for.
  return written;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Target target;
  COLORREF colour = CLR_INVALID;
  if (Acquire(dc, &target)) {
    ReadPixel(target.canvas, target.clip, x + target.context->origin.x,
              y + target.context->origin.y, &colour);
  }
  return colour;
}

// Works on canvas coordinates directly, so the rectangle is shifted once and each pixel is
// inverted with InvertPixel rather than filled.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (LookupDeviceContext(dc) == nullptr || rect == nullptr) return FALSE;
  Target target;
  if (IsRectEmpty(rect) || !Acquire(dc, &target)) return TRUE;
  const RECT r = target.ToCanvas(*rect);
  // Each border pixel once, inverted when it is an even number of steps
  // from the top-left corner.
  auto invert = [&](int x, int y) {
    // x and y never fall below r.left and r.top, so the sum is never negative; (left + 1, top) is
    // odd and skipped, giving every other pixel.
    if ((x - r.left + y - r.top) % 2 == 0) InvertPixel(target.canvas, target.clip, x, y);
  };
  for (int x = r.left; x < r.right; ++x) {
    invert(x, r.top);
    // The guard keeps a one-row rectangle from visiting its only row twice; the side loop below
    // skips the top and bottom rows for the same reason.
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
  return TRUE;
}

// Only the whole-rectangle BF_RECT set is accepted. Each present part draws a one-pixel ring and
// then shrinks the rectangle by 1 on every side; when a raised bit is missing the sunken colours
// are used, and a raised bit wins if both are given.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (LookupDeviceContext(dc) == nullptr || rect == nullptr || (flags & BF_RECT) != BF_RECT) {
    return FALSE;
  }
  const EdgeColours outer = (edge & BDR_RAISEDOUTER) != 0
                                ? EdgeColours{COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                                : EdgeColours{COLOR_BTNSHADOW, COLOR_3DHILIGHT};
  const EdgeColours inner = (edge & BDR_RAISEDINNER) != 0
                                ? EdgeColours{COLOR_3DHILIGHT, COLOR_BTNSHADOW}
                                : EdgeColours{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  const bool hasOuter = (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) != 0;
  const bool hasInner = (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) != 0;
  Target target;
  // A missing canvas only stops the drawing; the rectangle is still shrunk, and written back when
  // BF_ADJUST is set.
  const bool draws = Acquire(dc, &target);
  RECT r = *rect;
  if (hasOuter) {
    if (draws) DrawEdgeLine(target, r, outer);
    InflateRect(&r, -1, -1);
  }
  if (hasInner) {
    if (draws) DrawEdgeLine(target, r, inner);
    InflateRect(&r, -1, -1);
  }
  if ((flags & BF_ADJUST) != 0) *rect = r;
  return TRUE;
}

// Only SRCCOPY between two live contexts is accepted. Each side's coordinates are shifted by that
// side's own origin, and only the destination clip is passed to CopyArea; a non-positive size
// copies nothing and still succeeds.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  if (rop != SRCCOPY || LookupDeviceContext(dst) == nullptr ||
      LookupDeviceContext(src) == nullptr) {
    return FALSE;
  }
  Target to;
  Target from;
  if (width <= 0 || height <= 0 || !Acquire(dst, &to) || !Acquire(src, &from)) return TRUE;
  CopyArea(to.canvas, to.clip, x + to.context->origin.x, y + to.context->origin.y, from.canvas,
           xSrc + from.context->origin.x, ySrc + from.context->origin.y, width, height);
  return TRUE;
}
