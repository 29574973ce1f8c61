// Text: drawing and measuring UTF-8 strings in the platform's font.
//
// There is one font (platform/font.h: DejaVu Sans, 8 points at 96 dpi,
// anti-aliased). Its lines are kTextLineHeight pixels high with the baseline
// kTextBaseline pixels below the line's top, matching the fixed dialog base
// units, so where lines go never depends on the installed font; how wide
// the glyphs are does. Without the font nothing is drawn and every
// character measures kFallbackAdvance pixels, so layouts still work.
//
// Glyphs are blended over what is there by their coverage in the context's
// text colour. With the OPAQUE background mode (the default) each line's box
// (its width by kTextLineHeight) is first filled with the background colour.
#pragma once

#include "platform/types.h"

constexpr int kTextLineHeight = 13;
constexpr int kTextBaseline = 10;
constexpr int kFallbackAdvance = 6;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;  // single lines only
constexpr UINT DT_BOTTOM = 0x0008;   // single lines only
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Draws count bytes of text (-1: up to the terminator) in rect, clipped to
// it unless DT_NOCLIP:
//   - lines: one with DT_SINGLELINE (line breaks count as spaces), else one
//     per '\n', and with DT_WORDBREAK lines are broken between words to fit
//     the width (a word wider than the rectangle stays whole);
//   - each line aligned left, centred (half the spare width, rounded toward
//     zero) or right; a single line placed at the top, centred (DT_VCENTER,
//     likewise) or at the bottom;
//   - DT_END_ELLIPSIS: a line wider than the rectangle loses characters at
//     its end until it fits with "..." after it;
//   - unless DT_NOPREFIX, "&x" draws x underlined (the mnemonic: a line one
//     pixel high at kTextBaseline + 1, as wide as x's advance) and "&&" draws
//     one "&";
//   - DT_CALCRECT draws nothing and sets rect's right and bottom to what the
//     text takes: the widest line and all the lines.
// Returns the height of the text (from rect's top to the bottom of the last
// line when placed lower), 0 on failure.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);

// Draws count bytes of text (-1: up to the terminator) with its line's
// top-left corner at x, y; no prefixes, no clip beyond the context's.
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);

// The width of count bytes of text and the line height.
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);

// True when the font was found.
bool TextFontAvailable();

// Tests: the font family to look for instead of DejaVu Sans (null: DejaVu
// Sans again); the next text call looks for it.
void SetTextFontFamily(const char* family);
