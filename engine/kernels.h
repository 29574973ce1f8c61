// Integer pixel kernels behind the fast registration and reduction paths.
//
// Each kernel computes an exact integer result, so every variant (portable or
// using a wider instruction set chosen at run time) gives the same answer.
#pragma once

#include <cstdint>

// Sum of a[k] x b[k] for k < n.
std::uint64_t DotBytes(const unsigned char* a, const unsigned char* b, int n);

// The same, without run-time instruction-set dispatch; the reference that the
// dispatched variant is tested against.
std::uint64_t DotBytesPortable(const unsigned char* a, const unsigned char* b, int n);

// sums[k] += row[k] for k < n.
void AccumulateBytes(std::uint16_t* sums, const unsigned char* row, int n);
void AccumulateBytes(std::uint32_t* sums, const unsigned char* row, int n);
void AccumulateBytes(std::uint64_t* sums, const unsigned char* row, int n);

// plane[k] = rgb[3k + channel] for k < pixels.
void ExtractChannel(unsigned char* plane, const unsigned char* rgb, long long pixels, int channel);
