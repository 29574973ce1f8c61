// The plain registration: every sum in doubles over the RGB images, exactly as
// the search is defined, with naive box reduction. Slow; kept so that tests
// can require the fast path to give identical results, and benchmarks can
// measure against it.
#pragma once

#include "engine/registration.h"

int FindOverlapReference(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x,
                         int* y, int radiusX, int radiusY, HWND progressWnd);

int CorrelateWindowReference(int method, const RgbImage* A, const RgbImage* B,
                             const MatchParams* params, const SearchWindow& window, int* x, int* y);

// null for the same arguments as ReduceImage; malloc'ed otherwise.
unsigned char* ReduceImageReference(int newWidth, int newHeight, const unsigned char* pixels,
                                    int width, int height, int method);
