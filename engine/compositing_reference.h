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
