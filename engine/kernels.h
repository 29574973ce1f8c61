// Integer pixel kernels behind the fast registration and reduction paths.
//
// Each kernel computes an exact integer result, so every variant (portable or
// using a wider instruction set chosen at run time) gives the same answer.
#pragma once

#include <cstdint>

#include "engine/kernel_variants.h"

// The variants of DotBytes (kernel_variants.h), plainest first.
inline constexpr KernelVariant kDotBytesVariants[] = {KernelVariant::kPortable,
                                                      KernelVariant::kAvx2};

// Sum of a[k] x b[k] for k < n.
std::uint64_t DotBytes(const unsigned char* a, const unsigned char* b, int n);

// The same, without run-time instruction-set dispatch; the reference that the
// dispatched variant is tested against.
std::uint64_t DotBytesPortable(const unsigned char* a, const unsigned char* b, int n);
// DotBytes with a chosen variant, which this processor must support; a
// variant the family does not have runs the portable one.
std::uint64_t DotBytesWith(KernelVariant variant, const unsigned char* a, const unsigned char* b,
                           int n);

// sums[k] += row[k] for k < n.
void AccumulateBytes(std::uint16_t* sums, const unsigned char* row, int n);
void AccumulateBytes(std::uint32_t* sums, const unsigned char* row, int n);
void AccumulateBytes(std::uint64_t* sums, const unsigned char* row, int n);

// Sums of 2 x 2 blocks: out[i] = top[2i] + top[2i + 1] + bottom[2i] +
// bottom[2i + 1] for i < n, from bytes or from 16-bit sums (whose blocks must
// not exceed 16 bits).
void SumPairsOfRows(std::uint16_t* out, const unsigned char* top, const unsigned char* bottom, int n);
void SumPairsOfRows(std::uint16_t* out, const std::uint16_t* top, const std::uint16_t* bottom, int n);

// out[k] = sums[k] >> shift for k < n.
void ShiftSums(unsigned char* out, const std::uint16_t* sums, int shift, int n);

// plane[k] = rgb[3k + channel] for k < pixels.
void ExtractChannel(unsigned char* plane, const unsigned char* rgb, long long pixels, int channel);
