// Device contexts and drawing: pens, brushes, system colours, filling,
// framing, lines, pixels and bit-block transfers.
//
// A device context (HDC) draws on one of two kinds of pixels:
//   - a window: GetDC (the client area), GetWindowDC (the whole window) and
//     BeginPaint (the client area, clipped to the update rectangle) draw on
//     the surface of the window's top-level window (platform/surface.h), in
//     the window's own coordinates, clipped to the part of the window that
//     shows: its rectangle within every parent's client area, nothing while
//     it is hidden;
//   - a bitmap: CreateCompatibleDC makes a memory context with a 1 x 1
//     monochrome bitmap selected; selecting a 24-bit or 1-bit bitmap into it
//     makes drawing change that bitmap's pixels.
// Every call clips to the context's area and its clip rectangle
// (IntersectClipRect), so nothing is ever drawn outside them.
//
// Coordinates are pixels; a rectangle is half-open: left and top inside,
// right and bottom outside. Which pixels each call covers:
//   FillRect   every pixel of the rectangle.
//   FrameRect  its border one pixel wide: rows top and bottom - 1, columns
//              left and right - 1.
//   Rectangle  the brush fills the inside, left + 1 .. right - 2 by
//              top + 1 .. bottom - 2; the pen then draws the outline along
//              the border pixels FrameRect covers, each border line made w
//              pixels thick for a pen of width w, centred on the border line
//              with the extra pixel of an even width on the inside. So width
//              1 covers exactly FrameRect's pixels, and width 3 covers
//              columns left - 1 .. left + 1 and right - 2 .. right, rows
//              top - 1 .. top + 1 and bottom - 2 .. bottom. The null pen
//              draws no outline (the border pixels stay); the null brush
//              fills nothing.
//   Lines      (LineTo, Polyline) run from point to point by Bresenham's
//              steps; the last point of each line is not drawn. A pen of
//              width w puts a w x w square at every step, from (w - 1) / 2
//              before the step to w / 2 after it on each axis.
//
// Colours are COLORREF, 0x00BBGGRR. On a 1-bit bitmap a colour draws white
// (1) when its luminance is at least half, black (0) otherwise; BitBlt from
// a 1-bit to a 24-bit context gives black for 0 and white for 1.
#pragma once

#include "platform/gdi_object.h"
#include "platform/types.h"

// ---------------------------------------------------------------------------
// Pens, brushes, stock objects and system colours

HPEN CreatePen(int style, int width, COLORREF colour);  // PS_SOLID or PS_NULL; else null
HBRUSH CreateSolidBrush(COLORREF colour);

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// Null for an unknown index.
HGDIOBJ GetStockObject(int index);

// System colours: one fixed table, the same on every machine.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_BTNHIGHLIGHT = COLOR_3DHILIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;

// 0 for an unknown index.
DWORD GetSysColor(int index);
// A stock solid brush of the system colour; null for an unknown index.
HBRUSH GetSysColorBrush(int index);

// ---------------------------------------------------------------------------
// Device contexts

// A memory context with a 1 x 1 monochrome bitmap selected. dc is not used.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// A context on the window's client area (GetDC) or whole window rectangle
// (GetWindowDC); give it back with ReleaseDC. GetDC(null) gives a context
// on the screen, which has no pixels: it draws nothing but can stand for a
// reference context.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Selects a pen, brush or (into a memory context) bitmap and returns the
// object it replaces; null when either handle is not live or the object
// cannot go into this context.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The selected object of a kind, or null.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_BITMAP = 7;
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);

// Text colours and how the background behind text is treated.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC dc, COLORREF colour);  // returns the previous, CLR_INVALID on failure
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);  // returns the previous; 0 on failure
int GetBkMode(HDC dc);

// Clipping: narrows the clip rectangle (logical coordinates) and reports
// what is left.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The bounds of what can be drawn on, in logical coordinates.
int GetClipBox(HDC dc, RECT* rect);

// ---------------------------------------------------------------------------
// Drawing (pixels covered: the header comment)

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Returns the colour set, CLR_INVALID outside the clip.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the clip.
COLORREF GetPixel(HDC dc, int x, int y);

// Inverts every other pixel of the rectangle's border, starting at its
// top-left corner; drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// Three-dimensional edges: an outer and an inner line, each light on the top
// and left and dark on the bottom and right (raised) or the other way round
// (sunken).
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT BF_RECT = 0x000F;
constexpr UINT BF_ADJUST = 0x2000;  // moves rect inside the lines drawn
// Draws the edges around the rectangle (flags must include BF_RECT).
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// Bit-block transfer: the width x height block at (xSrc, ySrc) of src is
// copied to (x, y) of dst. Only SRCCOPY exists. Parts that lie outside the
// source's pixels are left alone in the destination.
constexpr DWORD SRCCOPY = 0x00CC0020;
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);

// Draws the icon at its own size with its top-left corner at (x, y): a module
// icon (platform/cursor.h) blended by its alpha, a stock icon as the
// platform's own 32 x 32 picture of it.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Number of live device contexts, for leak checks in tests.
int LiveDeviceContextCount();
