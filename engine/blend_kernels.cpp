/*
 * Runs the byte loops of the compositor, which map packed RGB bytes through three tone tables and
 * blend two byte runs by per-byte double weights. Each family has a portable loop and one wider
 * variant, which is AVX-512 VBMI for mapping and AVX2 for blending. MapFor and BlendFor turn a
 * variant into a function. MapPixels and BlendBytes pick the best supported variant once and keep
 * it in a function-local static, while the *With forms run the variant they are given. A count of
 * zero or less runs nothing.
 */
#include "engine/blend_kernels.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Tone mapping with AVX-512 VBMI: a 256-entry table is four 64-byte
// registers, looked up as two 128-entry halves by vpermt2b and merged on the
// index's top bit. The three channel tables are looked up for all 64 bytes and
// merged by which channel each byte holds; 64 = 1 (mod 3), so the channel
// pattern cycles through three phases from one vector to the next.
struct Table512 {
  __m512i lo0, lo1, hi0, hi1;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline Table512 LoadTable(
    const unsigned char* table) {
  return Table512{_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64),
                  _mm512_loadu_si512(table + 128), _mm512_loadu_si512(table + 192)};
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i LookUp(const Table512& t,
                                                                           __m512i index,
                                                                           __mmask64 high) {
  // vpermt2b uses the low 7 bits of each index byte to pick from a 128-byte pair, and the mask
  // from the top bit selects the upper pair. Example: index 200 has its top bit set, and its low
  // bits give 72, which is byte 8 of hi1, or table[200].
  const __m512i low = _mm512_permutex2var_epi8(t.lo0, index, t.lo1);
  const __m512i upper = _mm512_permutex2var_epi8(t.hi0, index, t.hi1);
  return _mm512_mask_blend_epi8(high, low, upper);
}

// Bit j set where byte j of a vector in the given phase holds channel c.
constexpr std::uint64_t ChannelMask(int phase, int c) {
  std::uint64_t mask = 0;
  for (int j = 0; j < 64; ++j) {
    // Byte j of a vector starting at byte k holds channel (k + j) % 3, and phase is k % 3.
    // Example: ChannelMask(1, 1) sets bits 0, 3, 6 and so on.
    if ((phase + j) % 3 == c) mask |= std::uint64_t{1} << j;
  }
  return mask;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void MapPixelsVbmi(
    unsigned char* dst, const unsigned char* src, long long pixels, const unsigned char* table0,
    const unsigned char* table1, const unsigned char* table2) {
  const long long n = pixels * 3;
  long long k = 0;
  // With one shared table, a single lookup per vector serves all channels and no channel masks are
  // needed.
  if (table0 == table1 && table1 == table2) {
    const Table512 t = LoadTable(table0);
    for (; k + 64 <= n; k += 64) {
      const __m512i index = _mm512_loadu_si512(src + k);
      // Each 64 bytes are loaded before the same 64 are stored, so dst == src works.
      _mm512_storeu_si512(dst + k, LookUp(t, index, _mm512_movepi8_mask(index)));
    }
  } else {
    static constexpr std::uint64_t kMask1[3] = {ChannelMask(0, 1), ChannelMask(1, 1),
                                                ChannelMask(2, 1)};
    static constexpr std::uint64_t kMask2[3] = {ChannelMask(0, 2), ChannelMask(1, 2),
                                                ChannelMask(2, 2)};
    const Table512 t0 = LoadTable(table0);
    const Table512 t1 = LoadTable(table1);
    const Table512 t2 = LoadTable(table2);
    // Vectors start at multiples of 64, and 64 = 1 (mod 3), so the phase advances by one per
    // vector and wraps after 2.
    int phase = 0;
    for (; k + 64 <= n; k += 64) {
      const __m512i index = _mm512_loadu_si512(src + k);
      const __mmask64 high = _mm512_movepi8_mask(index);
      // The result starts from table0 for every byte, then the bytes of channels 1 and 2 are
      // replaced from their own tables.
      __m512i r = LookUp(t0, index, high);
      r = _mm512_mask_blend_epi8(kMask1[phase], r, LookUp(t1, index, high));
      r = _mm512_mask_blend_epi8(kMask2[phase], r, LookUp(t2, index, high));
      _mm512_storeu_si512(dst + k, r);
      phase = phase == 2 ? 0 : phase + 1;
    }
  }
  const unsigned char* tables[3] = {table0, table1, table2};
  // The tail starts on a pixel boundary's channel count, so k % 3 is the channel of byte k.
  for (; k < n; ++k) dst[k] = tables[k % 3][src[k]];
}

using MapFunction = void (*)(unsigned char*, const unsigned char*, long long, const unsigned char*,
                             const unsigned char*, const unsigned char*);

MapFunction MapFor(KernelVariant variant) {
  // Any variant other than kAvx512Vbmi runs the portable loop.
  return variant == KernelVariant::kAvx512Vbmi ? MapPixelsVbmi : MapPixelsPortable;
}

// Blend with AVX2: four bytes at a time widened to doubles. The operations
// are those of the portable loop, lane by lane.
__attribute__((target("avx2"))) void BlendBytesAvx2(unsigned char* out, const unsigned char* a,
                                                    const unsigned char* b, const double* weight,
                                                    int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    std::int32_t a4 = 0;
    std::int32_t b4 = 0;
    std::memcpy(&a4, a + k, 4);
    std::memcpy(&b4, b + k, 4);
    // The four bytes are zero-extended to int32 and then converted exactly to doubles.
    const __m256d av = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(a4)));
    const __m256d bv = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(b4)));
    const __m256d wv = _mm256_loadu_pd(weight + k);
    // A separate multiply and add round the same way as the portable expression, which keeps the
    // results bit-identical.
    const __m256d mixed = _mm256_add_pd(av, _mm256_mul_pd(_mm256_sub_pd(bv, av), wv));
    const __m128i whole = _mm256_cvttpd_epi32(mixed);
    // The truncation matches static_cast<int>. The two saturating packs put the four values into
    // the low 32 bits, and with weights in 0..1 each value is already within 0..255.
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(whole, whole), whole);
    const std::int32_t o4 = _mm_cvtsi128_si32(bytes);
    std::memcpy(out + k, &o4, 4);
  }
  for (; k < n; ++k) {
    const double av = a[k];
    out[k] = static_cast<unsigned char>(static_cast<int>(av + (b[k] - av) * weight[k]));
  }
}

using BlendFunction = void (*)(unsigned char*, const unsigned char*, const unsigned char*,
                               const double*, int);

BlendFunction BlendFor(KernelVariant variant) {
  return variant == KernelVariant::kAvx2 ? BlendBytesAvx2 : BlendBytesPortable;
}

}  // namespace

void MapPixelsPortable(unsigned char* dst, const unsigned char* src, long long pixels,
                       const unsigned char* table0, const unsigned char* table1,
                       const unsigned char* table2) {
  for (long long i = 0; i < pixels; ++i, dst += 3, src += 3) {
    const unsigned char v0 = table0[src[0]];
    const unsigned char v1 = table1[src[1]];
    const unsigned char v2 = table2[src[2]];
    dst[0] = v0;
    dst[1] = v1;
    dst[2] = v2;
  }
}

void MapPixelsWith(KernelVariant variant, unsigned char* dst, const unsigned char* src,
                   long long pixels, const unsigned char* table0, const unsigned char* table1,
                   const unsigned char* table2) {
  if (pixels > 0) MapFor(variant)(dst, src, pixels, table0, table1, table2);
}

void MapPixels(unsigned char* dst, const unsigned char* src, long long pixels,
               const unsigned char* table0, const unsigned char* table1,
               const unsigned char* table2) {
  // Initialised once, on the first call, from the processor's best supported variant. Later calls
  // reuse it without checking again.
  static const MapFunction map = MapFor(BestSupportedVariant(kMapPixelsVariants));
  if (pixels > 0) map(dst, src, pixels, table0, table1, table2);
}

void BlendBytesPortable(unsigned char* out, const unsigned char* a, const unsigned char* b,
                        const double* weight, int n) {
  for (int k = 0; k < n; ++k) {
    const double av = a[k];
    out[k] = static_cast<unsigned char>(static_cast<int>(av + (b[k] - av) * weight[k]));
  }
}

void BlendBytesWith(KernelVariant variant, unsigned char* out, const unsigned char* a,
                    const unsigned char* b, const double* weight, int n) {
  if (n > 0) BlendFor(variant)(out, a, b, weight, n);
}

void BlendBytes(unsigned char* out, const unsigned char* a, const unsigned char* b,
                const double* weight, int n) {
  static const BlendFunction blend = BlendFor(BestSupportedVariant(kBlendBytesVariants));
  if (n > 0) blend(out, a, b, weight, n);
}
