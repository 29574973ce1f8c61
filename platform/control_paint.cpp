/*
 * Paints the standard controls with system colours. PaintButton chooses by the button type in the
 * window style, PaintStatic chooses by the static type, and PaintEdit and PaintProgress each draw
 * their one kind. Each fills its client rectangle first, then draws edges and marks, and then the
 * window's text, which the helpers read from the window each time. Pressed, focused and checked
 * state comes in through ButtonLook, so painting keeps no state of its own.
 */
#include "platform/control_paint.h"

#include <algorithm>
#include <string>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;
constexpr int kMarkTextGap = 4;  // between a box or circle and its text
constexpr int kFocusInset = 4;   // of a push button's focus rectangle
constexpr int kGroupTextIndent = 8;
constexpr int kGroupTextPadding = 2;
constexpr int kEditTextIndent = 3;
constexpr int kProgressBlockGap = 2;

// colour is a system colour index, not a COLORREF.
void Fill(HDC dc, const RECT& rect, int colour) { FillRect(dc, &rect, GetSysColorBrush(colour)); }

int TextColour(HWND hwnd, int enabledColour) {
  // A disabled window gets grey text, whatever colour was asked for.
  return IsWindowEnabled(hwnd) ? enabledColour : COLOR_GRAYTEXT;
}

// Draws the window's text in rect with the format, transparently.
void DrawWindowText(HWND hwnd, HDC dc, RECT rect, UINT format, int colour) {
  const std::string text = GetWindowTextString(hwnd);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(colour));
  DrawText(dc, text.c_str(), -1, &rect, format);
}

// What the window's text takes when drawn from rect's top-left corner.
RECT TextBounds(HWND hwnd, HDC dc, const RECT& rect, UINT format) {
  const std::string text = GetWindowTextString(hwnd);
  RECT bounds = rect;
  DrawText(dc, text.c_str(), -1, &bounds, format | DT_CALCRECT);
  return bounds;
}

void PaintPushButton(HWND hwnd, HDC dc, const RECT& client, const ButtonLook& look) {
  Fill(dc, client, COLOR_BTNFACE);
  RECT frame = client;
  // A default push button gets an extra dark frame, and everything else is drawn one pixel inside
  // it.
  if ((GetWindowStyle(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_3DDKSHADOW));
    InflateRect(&frame, -1, -1);
  }
  RECT text = frame;
  if (look.pressed) {
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    // When pressed, the button has a flat shadow frame and its text moves one pixel right and
    // down.
    OffsetRect(&text, 1, 1);
  } else {
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  }
  DrawWindowText(hwnd, dc, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 TextColour(hwnd, COLOR_BTNTEXT));
  if (look.focused) {
    RECT focus = client;
    // The focus rectangle is inset from the client area itself, with or without the default frame.
    InflateRect(&focus, -kFocusInset, -kFocusInset);
    DrawFocusRect(dc, &focus);
  }
}

// The tick of a check box inside the 9 x 9 square at x, y: a short stroke
// down to the right, then a long one up, each three pixels high.
void DrawTick(HDC dc, int x, int y, int colour) {
  // For k = 2 the stroke is column x + 3, rows y + 5 to y + 7, the lowest point; from there the
  // tops rise one pixel per column, reaching 0 at column x + 7.
  static constexpr int kTops[] = {2, 3, 4, 3, 2, 1, 0};
  const HBRUSH brush = GetSysColorBrush(colour);
  for (int k = 0; k < 7; ++k) {
    const RECT stroke{x + 1 + k, y + 1 + kTops[k], x + 2 + k, y + 4 + kTops[k]};
    FillRect(dc, &stroke, brush);
  }
}

void DrawCheckBox(HWND hwnd, HDC dc, const RECT& box, const ButtonLook& look) {
  // A pressed or disabled box is filled with the button face colour instead of the window colour.
  const bool grey = look.pressed || !IsWindowEnabled(hwnd);
  Fill(dc, box, grey ? COLOR_BTNFACE : COLOR_WINDOW);
  RECT edge = box;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (look.check == BST_CHECKED) {
    // The sunken edge takes two pixels on each side, so the 13-pixel box leaves exactly the 9 x 9
    // square for the tick.
    DrawTick(dc, box.left + 2, box.top + 2, TextColour(hwnd, COLOR_WINDOWTEXT));
  }
}

// The circle pixel by pixel by its distance from the centre: the inside,
// an inner and an outer ring (dark on the upper left, light on the lower
// right) and, when checked, a dot.
void DrawRadio(HWND hwnd, HDC dc, int left, int top, const ButtonLook& look) {
  const bool grey = look.pressed || !IsWindowEnabled(hwnd);
  // With 12 pixels the centre is 5.5, so the circle is symmetric across pixel boundaries. Corner
  // pixel (0, 0) has distance2 60.5, beyond 36, and keeps the face fill; pixel (0, 5) has 30.5,
  // which puts it in the outer ring.
  const double centre = (kRadioSize - 1) / 2.0;
  for (int y = 0; y < kRadioSize; ++y) {
    for (int x = 0; x < kRadioSize; ++x) {
      const double dx = x - centre;
      const double dy = y - centre;
      const double distance2 = dx * dx + dy * dy;
      // The anti-diagonal x + y = 11 splits the dark upper-left half of the rings from the light
      // lower-right half.
      const bool upperLeft = x + y < kRadioSize - 1;
      int colour = -1;
      if (look.check == BST_CHECKED && distance2 <= 2.0 * 2.0) {
        colour = TextColour(hwnd, COLOR_WINDOWTEXT);
      } else if (distance2 <= 4.0 * 4.0) {
        colour = grey ? COLOR_BTNFACE : COLOR_WINDOW;
      } else if (distance2 <= 5.0 * 5.0) {
        colour = upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      } else if (distance2 <= 6.0 * 6.0) {
        colour = upperLeft ? COLOR_BTNSHADOW : COLOR_3DHILIGHT;
      }
      if (colour >= 0) SetPixel(dc, left + x, top + y, GetSysColor(colour));
    }
  }
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, const RECT& client, const ButtonLook& look, bool radio) {
  Fill(dc, client, COLOR_BTNFACE);
  const int size = radio ? kRadioSize : kCheckBoxSize;
  // The mark is centred vertically: a client height of 20 with a 13-pixel box gives top + 3.
  const int top = client.top + (client.bottom - client.top - size) / 2;
  if (radio) {
    DrawRadio(hwnd, dc, client.left, top, look);
  } else {
    DrawCheckBox(hwnd, dc, RECT{client.left, top, client.left + size, top + size}, look);
  }
  const RECT text{client.left + size + kMarkTextGap, client.top, client.right, client.bottom};
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  DrawWindowText(hwnd, dc, text, format, TextColour(hwnd, COLOR_BTNTEXT));
  // A focus rectangle is drawn only when there is text. It is built from the text's measured
  // bounds, moved down as DT_VCENTER centres them, grown by one pixel and clipped to the client
  // area.
  if (look.focused && GetWindowTextLength(hwnd) > 0) {
    RECT focus = TextBounds(hwnd, dc, text, format);
    const int height = focus.bottom - focus.top;
    OffsetRect(&focus, 0, (text.bottom - text.top - height) / 2);
    InflateRect(&focus, 1, 1);
    IntersectRect(&focus, &focus, &client);
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, const RECT& client) {
  // The band of the text line is the box's own; the inside is not.
  Fill(dc, RECT{client.left, client.top, client.right, client.top + kTextLineHeight},
       COLOR_BTNFACE);
  const int line = client.top + kTextLineHeight / 2;
  // The light frame is drawn first, and the shadow frame one pixel up and left on top of it, which
  // leaves an etched line halfway down the text line.
  const RECT shadow{client.left, line, client.right - 1, client.bottom - 1};
  const RECT light{client.left + 1, line + 1, client.right, client.bottom};
  FrameRect(dc, &light, GetSysColorBrush(COLOR_3DHILIGHT));
  FrameRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
  if (GetWindowTextLength(hwnd) == 0) return;
  const RECT text{client.left + kGroupTextIndent, client.top, client.right - kGroupTextIndent,
                  client.top + kTextLineHeight};
  const UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS;
  RECT behind = TextBounds(hwnd, dc, text, format);
  // An ellipsised title can measure wider than its band, so the erased area is clamped to the
  // band, then widened by two pixels to clear the frame line behind the text.
  behind.right = std::min(behind.right, text.right);
  InflateRect(&behind, kGroupTextPadding, 0);
  Fill(dc, behind, COLOR_BTNFACE);
  DrawWindowText(hwnd, dc, text, format, TextColour(hwnd, COLOR_BTNTEXT));
}

}  // namespace

void PaintButton(HWND hwnd, HDC dc, const ButtonLook& look) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Any other type, unknown ones included, is painted as a push button.
  switch (GetWindowStyle(hwnd) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      PaintCheckOrRadio(hwnd, dc, client, look, false);
      break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      PaintCheckOrRadio(hwnd, dc, client, look, true);
      break;
    case BS_GROUPBOX:
      PaintGroupBox(hwnd, dc, client);
      break;
    default:
      PaintPushButton(hwnd, dc, client, look);
      break;
  }
}

void PaintStatic(HWND hwnd, HDC dc, HICON icon) {
  RECT client;
  GetClientRect(hwnd, &client);
  const DWORD style = GetWindowStyle(hwnd);
  Fill(dc, client, COLOR_BTNFACE);
  switch (style & SS_TYPEMASK) {
    case SS_ICON:
      // The icon is drawn at the origin, and returning early here means no sunken edge is drawn
      // for icons or etched lines.
      if (icon != nullptr) DrawIcon(dc, 0, 0, icon);
      return;
    case SS_ETCHEDHORZ:
      Fill(dc, RECT{client.left, client.top, client.right, client.top + 1}, COLOR_BTNSHADOW);
      Fill(dc, RECT{client.left, client.top + 1, client.right, client.top + 2}, COLOR_3DHILIGHT);
      return;
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT: {
      UINT format = DT_WORDBREAK;
      if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
      if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
      if ((style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
      DrawWindowText(hwnd, dc, client, format, TextColour(hwnd, COLOR_BTNTEXT));
      break;
    }
    default:
      break;
  }
  if ((style & SS_SUNKEN) != 0) {
    RECT edge = client;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
}

void PaintEdit(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // A read-only edit gets the face fill, but while enabled its text keeps the window text colour.
  const bool grey = !enabled || (GetWindowStyle(hwnd) & ES_READONLY) != 0;
  Fill(dc, client, grey ? COLOR_BTNFACE : COLOR_WINDOW);
  RECT inside = client;
  DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // BF_ADJUST has already shrunk inside by the two-pixel sunken edge, so the text starts
  // kEditTextIndent pixels from the client's left.
  inside.left += kEditTextIndent - 2;
  // The clip stops long text from drawing over the edge, and it stays set on dc after the call
  // returns.
  IntersectClipRect(dc, inside.left, inside.top, inside.right, inside.bottom);
  DrawWindowText(hwnd, dc, inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                 enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
}

void PaintProgress(HWND hwnd, HDC dc, int low, int high, int position) {
  RECT client;
  GetClientRect(hwnd, &client);
  Fill(dc, client, COLOR_BTNFACE);
  RECT inside = client;
  DrawEdge(dc, &inside, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(&inside, -1, -1);
  const int width = inside.right - inside.left;
  const int height = inside.bottom - inside.top;
  // An empty or reversed range, or no room inside the edge, leaves only the frame.
  if (high <= low || width <= 0 || height <= 0) return;
  // The product is computed in 64 bits to avoid overflow. For example, low 0, high 100, position
  // 50 and width 80 give done = 40; positions outside the range are clamped to 0 to width.
  const long long done = static_cast<long long>(position - low) * width / (high - low);
  const int end = inside.left + static_cast<int>(std::clamp<long long>(done, 0, width));
  // Blocks are two-thirds of the height and at least 2 pixels wide: a height of 12 gives 8-pixel
  // blocks every 10 pixels, with the last block cut off at end.
  const int block = std::max(2, height * 2 / 3);
  const HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
  for (int x = inside.left; x < end; x += block + kProgressBlockGap) {
    const RECT piece{x, inside.top, std::min(x + block, end), inside.bottom};
    FillRect(dc, &piece, brush);
  }
}
