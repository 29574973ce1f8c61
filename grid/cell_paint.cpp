#include "grid/cell_paint.h"

#include <new>
#include <utility>

#include "platform/exception.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace {

void Normalise(RECT& rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
}

// A solid pen of width 1, drawing a polyline of three points (the last one
// is not drawn).
void DrawCorner(HDC dc, COLORREF colour, POINT a, POINT b, POINT c) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ previous = SelectObject(dc, pen);
  const POINT points[] = {a, b, c};
  Polyline(dc, points, 3);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

// The thumbnail in its area: made first when the area's size is not the one
// it was made for.
ThumbnailWork ShowThumbnail(ImageRecord& record, HDC dc, const RECT& area) {
  ThumbnailWork work = ThumbnailWork::kDrawn;
  if (area.right - area.left != record.thumbnailWidth ||
      area.bottom - area.top != record.thumbnailHeight) {
    record.MakeThumbnail(area);
    if (record.thumbnail != nullptr) work = ThumbnailWork::kMadeAndDrawn;
  }
  record.DrawThumbnail(dc, area);
  return work;
}

// Runs a painter, reporting a class-library exception and swallowing any
// other: the cell stays as far as it was painted.
template <typename Paint>
ThumbnailWork Guarded(Paint paint) {
  try {
    return paint();
  } catch (CException* e) {
    e->ReportError(MB_OK, 0);
    e->Delete();
  } catch (...) {
  }
  return ThumbnailWork::kDrawn;
}

}  // namespace

ThumbnailWork PaintCellWithGaps(ImageRecord& record, HDC dc, RECT rect, bool highlighted) {
  return Guarded([&] {
    Normalise(rect);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    InflateRect(&rect, -1, -1);
    if (highlighted) {
      HPEN pen = CreatePen(PS_SOLID, 3, GetSysColor(COLOR_HIGHLIGHT));
      HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      HGDIOBJ previousPen = SelectObject(dc, pen);
      HGDIOBJ previousBrush = SelectObject(dc, brush);
      Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
      SelectObject(dc, previousBrush);
      SelectObject(dc, previousPen);
      DeleteObject(brush);
      DeleteObject(pen);
    }
    rect.left += 3;
    rect.top += 3;
    rect.right -= 4;
    rect.bottom -= 4;
    // The sunken frame: dark on the top and left, darker outside and light
    // inside on the bottom and right.
    DrawCorner(dc, GetSysColor(COLOR_BTNSHADOW), {rect.left, rect.bottom}, {rect.left, rect.top},
               {rect.right + 1, rect.top});
    DrawCorner(dc, GetSysColor(COLOR_3DDKSHADOW), {rect.left, rect.bottom},
               {rect.right, rect.bottom}, {rect.right, rect.top - 1});
    DrawCorner(dc, GetSysColor(COLOR_3DLIGHT), {rect.left + 1, rect.bottom - 1},
               {rect.right - 1, rect.bottom - 1}, {rect.right - 1, rect.top});
    InflateRect(&rect, -2, -2);
    return ShowThumbnail(record, dc, rect);
  });
}

ThumbnailWork PaintCellWithoutGaps(ImageRecord& record, HDC dc, RECT rect, bool highlighted) {
  return Guarded([&] {
    Normalise(rect);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (highlighted) {
      RECT inner = rect;
      InflateRect(&inner, -1, -1);
      HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FrameRect(dc, &inner, brush);
      DeleteObject(brush);
    }
    InflateRect(&rect, -2, -2);
    return ShowThumbnail(record, dc, rect);
  });
}
