// Variants of the cylindrical warps' pixel kernels. WarpToCylinder and
// WarpFromCylinder use the widest variant the processor supports; every
// variant gives the same bytes, and tests run each one against the plain
// column-order warps.
#pragma once

#include "engine/projection.h"

enum class WarpKernel {
  Portable,  // scalar, any x86-64
  Avx2,      // four pixels at a time in 256-bit vectors
};

bool WarpKernelSupported(WarpKernel kernel);

// The warps with a chosen kernel, which must be supported.
int WarpToCylinderWithKernel(WarpKernel kernel, RgbImage* out, const RgbImage* source, float angle,
                             HWND progressWnd, int progressSpan);
int WarpFromCylinderWithKernel(WarpKernel kernel, RgbImage* out, const RgbImage* source,
                               float angle, HWND progressWnd, int progressSpan);
