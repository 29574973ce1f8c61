// Byte kernels behind the fast compositor: tone-table mapping of packed RGB
// pixels and the blend of two byte runs by per-byte weights.
//
// Each kernel has a portable version and, where the processor offers it, a
// wider one chosen at run time; all variants give identical bytes (table
// lookups are exact, and the blend does the same IEEE double operations in
// the same order in every lane, without fused multiply-add).
#pragma once

#include "engine/kernel_variants.h"

// The variants of each family (kernel_variants.h), plainest first.
inline constexpr KernelVariant kMapPixelsVariants[] = {KernelVariant::kPortable,
                                                       KernelVariant::kAvx512Vbmi};
inline constexpr KernelVariant kBlendBytesVariants[] = {KernelVariant::kPortable,
                                                        KernelVariant::kAvx2};

// dst[3i + k] = table_k[src[3i + k]] for i < pixels and k = 0, 1, 2. dst may
// equal src (in place); otherwise the two must not overlap.
void MapPixels(unsigned char* dst, const unsigned char* src, long long pixels,
               const unsigned char* table0, const unsigned char* table1,
               const unsigned char* table2);
void MapPixelsPortable(unsigned char* dst, const unsigned char* src, long long pixels,
                       const unsigned char* table0, const unsigned char* table1,
                       const unsigned char* table2);
// MapPixels with a chosen variant, which this processor must support; a
// variant the family does not have runs the portable one.
void MapPixelsWith(KernelVariant variant, unsigned char* dst, const unsigned char* src,
                   long long pixels, const unsigned char* table0, const unsigned char* table1,
                   const unsigned char* table2);

// out[k] = the double a[k] + (b[k] - a[k]) x weight[k], truncated toward zero,
// for k < n. With weights in 0 .. 1 the result lies between a[k] and b[k].
void BlendBytes(unsigned char* out, const unsigned char* a, const unsigned char* b,
                const double* weight, int n);
void BlendBytesPortable(unsigned char* out, const unsigned char* a, const unsigned char* b,
                        const double* weight, int n);
// BlendBytes with a chosen variant, as MapPixelsWith.
void BlendBytesWith(KernelVariant variant, unsigned char* out, const unsigned char* a,
                    const unsigned char* b, const double* weight, int n);
