// Variants of the cylindrical warps' pixel kernels, a kernel family in the
// sense of kernel_variants.h. WarpToCylinder and WarpFromCylinder use the
// widest variant the processor supports; every variant gives the same bytes,
// and tests run each one against the plain column-order warps.
#pragma once

#include "engine/kernel_variants.h"
#include "engine/projection.h"

// Portable: scalar. Avx2: four pixels at a time in 256-bit vectors.
inline constexpr KernelVariant kWarpVariants[] = {KernelVariant::kPortable, KernelVariant::kAvx2};

// The warps with a chosen variant, which this processor must support; a
// variant the family does not have runs the portable one.
int WarpToCylinderWith(KernelVariant kernel, RgbImage* out, const RgbImage* source, float angle,
                       HWND progressWnd, int progressSpan);
int WarpFromCylinderWith(KernelVariant kernel, RgbImage* out, const RgbImage* source, float angle,
                         HWND progressWnd, int progressSpan);
