// The plain cylindrical warps: one output column after another, each pixel
// through SampleBilinear and ClampToByte, exactly in the order the arithmetic
// is defined. Kept so that tests can require the fast warps to give identical
// bytes and messages, and benchmarks can measure against them.
#pragma once

#include "engine/projection.h"

int WarpToCylinderReference(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                            int progressSpan);
int WarpFromCylinderReference(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                              int progressSpan);
