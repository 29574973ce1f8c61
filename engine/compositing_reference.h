// The plain compositor: the pair composed exactly as the steps read, with two
// zero-filled working rows per output row, the tone tables applied to whole
// row copies and every output byte chosen by its column. Slow; kept so that
// tests can require the fast compositor to give identical bytes and send the
// same progress messages, and so that benchmarks can measure against it.
#pragma once

#include "engine/compositing.h"

int CompositePairReference(RgbImage* out, const RgbImage* left, const RgbImage* right, int dy,
                           int ov, int band, int extentMode, int adjustSide, int balanceMode,
                           HWND progressWnd, int progressSpan);

// Passes every pixel through the tables in place: byte 0 through lut0, byte 1
// through lut1, byte 2 through lut2. Nothing happens when width x height is 0.
// The plain compositor's way of balancing a row; the fast one maps spans
// straight from the source rows.
void ApplyToneLuts(unsigned char* pixels, int width, int height, const unsigned char* lut0,
                   const unsigned char* lut1, const unsigned char* lut2);
