#include "engine/kernels.h"

#include <immintrin.h>

// Clones for AVX2 and the portable default, one chosen when the program
// loads. clang (the fuzzing build) emits no clones of a function that its own
// file does not call, so it builds the portable version alone; the results
// are the same bytes either way.
#if defined(__clang__)
#define RIVOZA_CLONES
#else
#define RIVOZA_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace {

// AVX2: 32 bytes per step, widened to 16 bits and multiplied pairwise into
// 32-bit lanes. A lane gains at most 4 x 255 x 255 per step, so it cannot
// overflow before 8256 steps; longer runs are split into blocks.
__attribute__((target("avx2"))) std::uint64_t DotBytesAvx2(const unsigned char* a,
                                                           const unsigned char* b, int n) {
  constexpr int kBlockSteps = 4096;
  const __m256i zero = _mm256_setzero_si256();
  std::uint64_t total = 0;
  int k = 0;
  while (n - k >= 32) {
    __m256i acc = zero;
    const int steps = (n - k) / 32 < kBlockSteps ? (n - k) / 32 : kBlockSteps;
    for (int s = 0; s < steps; ++s, k += 32) {
      const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k));
      const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + k));
      const __m256i aLo = _mm256_unpacklo_epi8(va, zero);
      const __m256i bLo = _mm256_unpacklo_epi8(vb, zero);
      const __m256i aHi = _mm256_unpackhi_epi8(va, zero);
      const __m256i bHi = _mm256_unpackhi_epi8(vb, zero);
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(aLo, bLo));
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(aHi, bHi));
    }
    // Widen the eight 32-bit lanes to 64 bits before adding them up.
    const __m256i lo = _mm256_cvtepu32_epi64(_mm256_castsi256_si128(acc));
    const __m256i hi = _mm256_cvtepu32_epi64(_mm256_extracti128_si256(acc, 1));
    const __m256i sum = _mm256_add_epi64(lo, hi);
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
    total += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  }
  for (; k < n; ++k) total += static_cast<std::uint32_t>(a[k]) * b[k];
  return total;
}

using DotFunction = std::uint64_t (*)(const unsigned char*, const unsigned char*, int);

DotFunction DotFor(KernelVariant variant) {
  return variant == KernelVariant::kAvx2 ? DotBytesAvx2 : DotBytesPortable;
}

template <class Value>
void SumPairs(std::uint16_t* __restrict out, const Value* __restrict top,
              const Value* __restrict bottom, int n) {
  for (int i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint16_t>(top[2 * i] + top[2 * i + 1] + bottom[2 * i] +
                                        bottom[2 * i + 1]);
  }
}

template <class Sum>
void Accumulate(Sum* __restrict sums, const unsigned char* __restrict row, int n) {
  for (int k = 0; k < n; ++k) sums[k] = static_cast<Sum>(sums[k] + row[k]);
}

}  // namespace

std::uint64_t DotBytesPortable(const unsigned char* a, const unsigned char* b, int n) {
  // 32-bit partial sums per block keep the loop vectorisable on the baseline
  // instruction set; a block of 65536 products cannot overflow them.
  std::uint64_t total = 0;
  int k = 0;
  while (k < n) {
    const int end = n - k > 65536 ? k + 65536 : n;
    std::uint32_t partial = 0;
    for (; k < end; ++k) partial += static_cast<std::uint32_t>(a[k]) * b[k];
    total += partial;
  }
  return total;
}

std::uint64_t DotBytesWith(KernelVariant variant, const unsigned char* a, const unsigned char* b,
                           int n) {
  return DotFor(variant)(a, b, n);
}

std::uint64_t DotBytes(const unsigned char* a, const unsigned char* b, int n) {
  static const DotFunction dot = DotFor(BestSupportedVariant(kDotBytesVariants));
  return dot(a, b, n);
}

RIVOZA_CLONES void AccumulateBytes(std::uint16_t* sums,
                                                                     const unsigned char* row,
                                                                     int n) {
  Accumulate(sums, row, n);
}

RIVOZA_CLONES void AccumulateBytes(std::uint32_t* sums,
                                                                     const unsigned char* row,
                                                                     int n) {
  Accumulate(sums, row, n);
}

void AccumulateBytes(std::uint64_t* sums, const unsigned char* row, int n) {
  Accumulate(sums, row, n);
}

RIVOZA_CLONES void SumPairsOfRows(std::uint16_t* out,
                                                                    const unsigned char* top,
                                                                    const unsigned char* bottom,
                                                                    int n) {
  SumPairs(out, top, bottom, n);
}

RIVOZA_CLONES void SumPairsOfRows(std::uint16_t* out,
                                                                    const std::uint16_t* top,
                                                                    const std::uint16_t* bottom,
                                                                    int n) {
  SumPairs(out, top, bottom, n);
}

RIVOZA_CLONES void ShiftSums(unsigned char* out,
                                                               const std::uint16_t* sums,
                                                               int shift, int n) {
  unsigned char* __restrict o = out;
  const std::uint16_t* __restrict s = sums;
  for (int k = 0; k < n; ++k) o[k] = static_cast<unsigned char>(s[k] >> shift);
}

RIVOZA_CLONES void ExtractChannel(unsigned char* plane,
                                                                    const unsigned char* rgb,
                                                                    long long pixels,
                                                                    int channel) {
  unsigned char* __restrict out = plane;
  const unsigned char* __restrict src = rgb + channel;
  for (long long k = 0; k < pixels; ++k) out[k] = src[3 * k];
}
