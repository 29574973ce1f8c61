// The DrawDib renderer's stand-in: draws 24-bit device-independent bitmaps
// onto a device context at their own size.
//
// A test can make DrawDibOpen fail (SetDrawDibAvailable(false)), so that a
// component's fallback to a bit-block transfer is exercised.
#pragma once

#include "platform/gdi_object.h"
#include "platform/types.h"

struct HDRAWDIB__;
using HDRAWDIB = HDRAWDIB__*;

// DrawDibDraw flags; none changes what is drawn.
constexpr UINT DDF_SAME_HDC = 0x0004;
constexpr UINT DDF_SAME_DRAW = 0x0008;
constexpr UINT DDF_BACKGROUNDPAL = 0x0200;

// A new renderer, or null while DrawDib is made unavailable.
HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB drawDib);
// There are no palettes: realising one maps no colours and gives 0.
UINT DrawDibRealize(HDRAWDIB drawDib, HDC dc, BOOL background);

// Draws the dxSrc x dySrc block at xSrc, ySrc (counted from the image's
// top-left corner) of a 24-bit BI_RGB image (bits laid out as the header
// says: rows padded to 4 bytes, bottom row first for a positive height) with
// its top-left corner at xDst, yDst, clipped as BitBlt is. The destination
// size must be -1, -1 or the source size: nothing is stretched. FALSE for a
// renderer that is not open, another format or a stretch.
BOOL DrawDibDraw(HDRAWDIB drawDib, HDC dc, int xDst, int yDst, int dxDst, int dyDst,
                 const BITMAPINFOHEADER* header, const void* bits, int xSrc, int ySrc, int dxSrc,
                 int dySrc, UINT flags);

// Tests: false makes DrawDibOpen fail until it is set back to true.
void SetDrawDibAvailable(bool available);
