// What windows paint by themselves: the non-client part (a top-level
// window's frame and caption, a child's border, scroll bars) when BeginPaint
// finds it out of date, and the background that default processing of
// WM_PAINT fills the update area with.
//
// Headless there is no window manager, so a top-level window draws a plain
// frame of its own: one line in COLOR_3DDKSHADOW around COLOR_BTNFACE, the
// caption bar in COLOR_ACTIVECAPTION with the window's text in
// COLOR_CAPTIONTEXT and, with WS_SYSMENU, a close box at its right end.
#include <string>

#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

constexpr int kCaptionTextIndent = 5;
constexpr int kCloseBoxMargin = 2;

// The client area and the scroll bars in window coordinates.
struct NonClientLayout {
  RECT window;  // 0, 0, width, height
  RECT client;
  int frame = 0;  // the frame's thickness on each side
  RECT vertical;  // empty without the scroll bar
  RECT horizontal;
};

NonClientLayout Layout(HWND hwnd) {
  NonClientLayout layout;
  RECT screen;
  GetWindowRect(hwnd, &screen);
  layout.window = RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top};
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  GetClientRect(hwnd, &layout.client);
  OffsetRect(&layout.client, origin.x - screen.left, origin.y - screen.top);
  layout.frame = layout.client.left;
  const DWORD style = GetWindowStyle(hwnd);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  if ((style & WS_VSCROLL) != 0) {
    layout.vertical = RECT{layout.client.right, layout.client.top, layout.client.right + bar,
                           layout.client.bottom};
  }
  if ((style & WS_HSCROLL) != 0) {
    layout.horizontal = RECT{layout.client.left, layout.client.bottom, layout.client.right,
                             layout.client.bottom + bar};
  }
  return layout;
}

void Fill(HDC dc, const RECT& rect, int colour) { FillRect(dc, &rect, GetSysColorBrush(colour)); }

// A small solid triangle pointing the way of an arrow key, centred in box.
void DrawArrow(HDC dc, const RECT& box, WPARAM direction) {
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  const HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
  for (int k = 0; k < 4; ++k) {
    RECT line;
    switch (direction) {
      case VK_UP:
        line = RECT{cx - k, cy - 2 + k, cx + k + 1, cy - 1 + k};
        break;
      case VK_DOWN:
        line = RECT{cx - k, cy + 1 - k, cx + k + 1, cy + 2 - k};
        break;
      case VK_LEFT:
        line = RECT{cx - 2 + k, cy - k, cx - 1 + k, cy + k + 1};
        break;
      default:  // VK_RIGHT
        line = RECT{cx + 1 - k, cy - k, cx + 2 - k, cy + k + 1};
        break;
    }
    FillRect(dc, &line, brush);
  }
}

void DrawScrollButton(HDC dc, RECT box, WPARAM direction) {
  Fill(dc, box, COLOR_BTNFACE);
  DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
  DrawArrow(dc, box, direction);
}

// A track with a button at each end; there is no thumb, as nobody keeps a
// scroll position for the bar to show.
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical) {
  if (IsRectEmpty(&bar)) return;
  Fill(dc, bar, COLOR_SCROLLBAR);
  if (vertical) {
    const int size = bar.right - bar.left;
    DrawScrollButton(dc, RECT{bar.left, bar.top, bar.right, bar.top + size}, VK_UP);
    DrawScrollButton(dc, RECT{bar.left, bar.bottom - size, bar.right, bar.bottom}, VK_DOWN);
  } else {
    const int size = bar.bottom - bar.top;
    DrawScrollButton(dc, RECT{bar.left, bar.top, bar.left + size, bar.bottom}, VK_LEFT);
    DrawScrollButton(dc, RECT{bar.right - size, bar.top, bar.right, bar.bottom}, VK_RIGHT);
  }
}

// The caption bar: the title at the left, the close box at the right.
void DrawCaption(HDC dc, HWND hwnd, const RECT& caption) {
  Fill(dc, caption, COLOR_ACTIVECAPTION);
  RECT title = caption;
  title.left += kCaptionTextIndent;
  if ((GetWindowStyle(hwnd) & WS_SYSMENU) != 0) {
    const int size = caption.bottom - caption.top - 2 * kCloseBoxMargin;
    RECT box{caption.right - kCloseBoxMargin - size, caption.top + kCloseBoxMargin,
             caption.right - kCloseBoxMargin, caption.bottom - kCloseBoxMargin};
    title.right = box.left - kCloseBoxMargin;
    Fill(dc, box, COLOR_BTNFACE);
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // The cross: two diagonals, two pixels thick.
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int k = 0; k < 2; ++k) {
      MoveToEx(dc, box.left + 2 + k, box.top + 2, nullptr);
      LineTo(dc, box.right - 2 + k, box.bottom - 2);
      MoveToEx(dc, box.right - 3 + k, box.top + 2, nullptr);
      LineTo(dc, box.left - 1 + k, box.bottom - 2);
    }
    SelectObject(dc, old);
  }
  const std::string text = GetWindowTextString(hwnd);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  DrawText(dc, text.c_str(), -1, &title,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace

void PaintNonClientArea(HWND hwnd) {
  const NonClientLayout layout = Layout(hwnd);
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return;
  const bool topLevel = GetParent(hwnd) == nullptr;
  const DWORD style = GetWindowStyle(hwnd);
  if (layout.frame > 0) {
    // The band between the window's edge and what lies inside the frame.
    const RECT& w = layout.window;
    const int f = layout.frame;
    Fill(dc, RECT{w.left, w.top, w.right, w.top + f}, COLOR_BTNFACE);
    Fill(dc, RECT{w.left, w.bottom - f, w.right, w.bottom}, COLOR_BTNFACE);
    Fill(dc, RECT{w.left, w.top, w.left + f, w.bottom}, COLOR_BTNFACE);
    Fill(dc, RECT{w.right - f, w.top, w.right, w.bottom}, COLOR_BTNFACE);
    const bool border = !topLevel && f == GetSystemMetrics(SM_CXBORDER);
    FrameRect(dc, &w, GetSysColorBrush(border ? COLOR_WINDOWFRAME : COLOR_3DDKSHADOW));
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const RECT caption{layout.frame, layout.frame, layout.window.right - layout.frame,
                       layout.frame + GetSystemMetrics(SM_CYCAPTION)};
    DrawCaption(dc, hwnd, caption);
  }
  DrawScrollBar(dc, layout.vertical, true);
  DrawScrollBar(dc, layout.horizontal, false);
  if (!IsRectEmpty(&layout.vertical) && !IsRectEmpty(&layout.horizontal)) {
    Fill(dc,
         RECT{layout.vertical.left, layout.horizontal.top, layout.vertical.right,
              layout.horizontal.bottom},
         COLOR_BTNFACE);
  }
  ReleaseDC(hwnd, dc);
}

void PaintDefaultBackground(HWND hwnd, HDC dc, const RECT& area) {
  const bool dialog = GetWindowClassName(hwnd) == "Dialog";
  FillRect(dc, &area, GetSysColorBrush(dialog ? COLOR_BTNFACE : COLOR_WINDOW));
}
