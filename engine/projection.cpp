// Cylindrical projection and angle of view.
//
// The arithmetic of every quantity is fixed. Intermediates are doubles and
// trigonometry goes through the double functions of the C library; values are
// rounded to 32-bit floats at these points only: the angle of view delivered,
// half the warp angle, hw and hh, the radius (F or R), each column's factor
// cs and source column sx, each pixel's source row sy, and each bilinear
// sample before ClampToByte.
//
// The warps are defined column by column, each output column with its
// progress messages, but they work here in blocks of columns: the messages
// for a block are sent first, then the columns whose messages went out are
// produced row by row, which reads the source and writes the output along
// their rows. Per-column quantities are computed once per column and
// per-pixel ones per pixel, with the operations of the column order, so the
// bytes are the same (projection_reference.cpp keeps the column order).
#include "engine/projection.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/memory.h"
#include "engine/progress.h"
#include "engine/projection_kernels.h"
#include "engine/stage_clock.h"
#include "engine/worker_pool.h"

namespace {

// Section index: angle of view; geometry of the warps; row kernels; block
// driver; the warps; in-place forms.

constexpr double kDegreesToRadians = 0.017453292519444445;
constexpr float kFullAngleFromHalfRadians = 114.59155f;  // 360 / pi
constexpr float kHalfTurnDegrees = 180.0f;
constexpr float kPi = 3.1415927f;

struct FallbackLens {
  const char* code;
  float halfDiagonal;
  float focalLength;
};

// Lens data of cameras that report none, by their model code.
constexpr FallbackLens kFallbackLenses[] = {
    {"TQ7A", 6.15f, 10.3f},
    {"TQ7B", 6.15f, 10.3f},
    {"TQ7C", 6.64f, 11.1f},
};

// A lens value that is not a number counts as missing.
bool Known(float v) { return !std::isnan(v) && v != 0.0f; }

}  // namespace

float ComputeAngleOfView(int width, int height, float focalLength, float sensorDiagonal,
                         const char* modelCode) {
  if (width <= 0 || height <= 0) return 0.0f;
  // The squares as 64-bit products: the same values as 32-bit ones wherever
  // those do not overflow.
  const long long h2 = static_cast<long long>(height) * height;
  const long long w2 = static_cast<long long>(width) * width;
  // Diagonal over width.
  const double r = std::sqrt(static_cast<double>(h2) / static_cast<double>(w2) + 1);
  if (Known(focalLength) && Known(sensorDiagonal)) {
    return static_cast<float>(kFullAngleFromHalfRadians *
                              std::atan(sensorDiagonal / (2 * r * focalLength)));
  }
  if (modelCode == nullptr) return 0.0f;
  for (const FallbackLens& lens : kFallbackLenses) {
    if (std::strcmp(modelCode, lens.code) == 0) {
      return static_cast<float>(kFullAngleFromHalfRadians *
                                std::atan(lens.halfDiagonal / (r * lens.focalLength)));
    }
  }
  return 0.0f;
}

int CylinderWidth(std::uint32_t width, float angle) {
  const double hw = width * 0.5;
  const double a = angle * 0.5 * kDegreesToRadians;
  const double F = hw / std::tan(a);
  const double arc = -2 * std::ceil(-F * std::atan(hw / F));
  // For a finite cylinder the arc lies between 0 and the width; without one
  // (angle 0, NaN or infinite, or no width) there is no projected width.
  if (!(arc >= 0 && arc <= std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(arc);
}

namespace {

// ---- Geometry of the warps -------------------------------------------------

// Columns per block: enough to make the row-wise passes worth while, few
// enough that the bar never runs far ahead of the work.
constexpr int kBlockColumns = 256;
// Fewest output rows of a block worth handing to another worker.
constexpr int kBlockGrainRows = 32;

// Where the columns of one block sample the source: the horizontal half of
// SampleBilinear's work and the column's vertical factor, computed once per
// column. Kept as separate arrays so that four neighbouring columns load as
// one vector.
struct alignas(32) BlockColumns {
  long long offset[kBlockColumns];  // byte offset of the left sample column in a row
  double fx[kBlockColumns];         // weight of the right sample column
  double gx[kBlockColumns];         // 1 - fx, the weight of the left one
  double cs[kBlockColumns];         // the column's vertical factor (a float's value)
};

// A source position along one axis as SampleBilinear takes it: the float
// position truncated toward zero and clamped to the edge cells. Returns the
// cell and sets the fraction (negative between -1 and 0, where the first
// cell extrapolates).
inline int ClampedCell(float position, int size, double* fraction) {
  double p = position;
  int cell;
  // Truncation toward zero; far outside (and for NaN) a cell that the clamp
  // below handles.
  if (p >= size) {
    cell = size;
  } else if (!(p > -2.0)) {
    cell = -1;
  } else {
    cell = static_cast<int>(p);
  }
  if (cell < 0) {
    cell = 0;
    p = 0;
  } else if (cell > size - 2) {
    cell = size - 2;
    p = size - 2;
  }
  *fraction = p - cell;
  return cell;
}

void SetColumn(BlockColumns* columns, int j, float sx, float cs, int sourceWidth) {
  double fx;
  const int xi = ClampedCell(sx, sourceWidth, &fx);
  columns->offset[j] = static_cast<long long>(xi) * kBytesPerPixel;
  columns->fx[j] = fx;
  columns->gx[j] = 1 - fx;
  columns->cs[j] = cs;
}

// Planar to cylinder: output column u lies at arc position u + xs - hw on the
// cylinder of radius F; output row v of the column samples source row
// (v - hh) / cs + hh.
struct ToCylinder {
  static constexpr bool kDividesRows = true;
  float hw;
  float hh;
  float F;
  int xs;

  void Column(int u, float* sx, float* cs) const {
    const double theta = (static_cast<double>(u + xs) - hw) / F;
    *cs = static_cast<float>(std::cos(theta));
    *sx = static_cast<float>(F * std::tan(theta) + hw);
  }
  static float Row(double vc, double cs, double hhd) { return static_cast<float>(vc / cs + hhd); }
};

// Cylinder to planar: output column u looks along the angle atan((u - hw) / R)
// onto the cylinder of radius R; output row v samples (v - hh) x cs + hh.
struct FromCylinder {
  static constexpr bool kDividesRows = false;
  float hw;
  float hh;
  float R;

  void Column(int u, float* sx, float* cs) const {
    const double phi = std::atan((u - static_cast<double>(hw)) / R);
    *cs = static_cast<float>(std::cos(phi));
    *sx = static_cast<float>(R * phi + hw);
  }
  static float Row(double vc, double cs, double hhd) { return static_cast<float>(vc * cs + hhd); }
};

// ---- Row kernels -----------------------------------------------------------
//
// An output row of a block is made in two passes: the first finds where each
// pixel samples the source vertically, the second samples. Splitting them
// keeps each loop's chain of dependent operations short, so that the
// processor overlaps many pixels.

// Where the pixels of one output row of a block sample the source: the
// vertical half of SampleBilinear's work.
struct alignas(32) RowPositions {
  long long at[kBlockColumns];  // byte offset of the top-left sample in the source
  double fy[kBlockColumns];     // weight of the lower sample row
  double gy[kBlockColumns];     // 1 - fy, the weight of the upper one
};

struct RowJob {
  const BlockColumns* columns;
  int n;       // columns in the block
  double vc;   // v - hh for the output row v
  double hhd;  // hh
  const unsigned char* source;
  int sourceHeight;
  std::ptrdiff_t stride;  // bytes per source row
};

// ClampToByte, inlined.
inline unsigned char ToByte(float v) {
  if (!(v <= 255.0f)) return 255;
  if (v < 0.0f) return 0;
  return static_cast<unsigned char>(static_cast<int>(v));
}

template <class Geometry>
void PositionRowPortable(const RowJob& job, int begin, RowPositions* row) {
  const BlockColumns& c = *job.columns;
  for (int j = begin; j < job.n; ++j) {
    double fy;
    const int yi = ClampedCell(Geometry::Row(job.vc, c.cs[j], job.hhd), job.sourceHeight, &fy);
    row->at[j] = yi * job.stride + c.offset[j];
    row->fy[j] = fy;
    row->gy[j] = 1 - fy;
  }
}

// SampleBilinear's arithmetic term for term, both halves taken from the
// block's tables; out is the output pixel of column begin.
void SampleRowPortable(const RowJob& job, const RowPositions& row, int begin, unsigned char* out) {
  const BlockColumns& c = *job.columns;
  for (int j = begin; j < job.n; ++j, out += kBytesPerPixel) {
    const unsigned char* p00 = job.source + row.at[j];
    const unsigned char* p01 = p00 + job.stride;
    for (int k = 0; k < kBytesPerPixel; ++k) {
      const double top = p00[k] * c.gx[j] + p00[k + kBytesPerPixel] * c.fx[j];
      const double bottom = p01[k] * c.gx[j] + p01[k + kBytesPerPixel] * c.fx[j];
      out[k] = ToByte(static_cast<float>(top * row.gy[j] + bottom * row.fy[j]));
    }
  }
}

// The AVX2 kernels work on four neighbouring pixels at a time, one double
// lane each, with the operations of the portable kernels in the same order:
// IEEE arithmetic gives the same bits in a vector lane as in a scalar
// register.

// The source rows of four pixels. ClampedCell in branch-free form: below -1
// (and for NaN) the cell is 0 with fraction 0; from the last cell on it is
// the last cell with fraction 0; in between it is the position truncated
// toward zero.
template <class Geometry>
__attribute__((target("avx2"))) void PositionRowAvx2(const RowJob& job, RowPositions* row) {
  const BlockColumns& c = *job.columns;
  const __m256d vc = _mm256_set1_pd(job.vc);
  const __m256d hh = _mm256_set1_pd(job.hhd);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d minusOne = _mm256_set1_pd(-1.0);
  const __m256d lastCell = _mm256_set1_pd(job.sourceHeight - 2);
  const __m256d pastLastCell = _mm256_set1_pd(job.sourceHeight - 1);
  const __m256i stride = _mm256_set1_epi64x(job.stride);
  int j = 0;
  for (; j + 4 <= job.n; j += 4) {
    const __m256d cs = _mm256_load_pd(&c.cs[j]);
    __m256d sy = Geometry::kDividesRows ? _mm256_div_pd(vc, cs) : _mm256_mul_pd(vc, cs);
    sy = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(sy, hh)));
    const __m256d low = _mm256_cmp_pd(sy, minusOne, _CMP_NGT_UQ);
    const __m256d high = _mm256_cmp_pd(sy, pastLastCell, _CMP_GE_OQ);
    sy = _mm256_blendv_pd(sy, _mm256_setzero_pd(), low);
    sy = _mm256_blendv_pd(sy, lastCell, high);
    const __m128i yi = _mm256_cvttpd_epi32(sy);
    const __m256d fy = _mm256_sub_pd(sy, _mm256_cvtepi32_pd(yi));
    const __m256i at =
        _mm256_add_epi64(_mm256_mul_epi32(_mm256_cvtepi32_epi64(yi), stride),
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(&c.offset[j])));
    _mm256_store_si256(reinterpret_cast<__m256i*>(&row->at[j]), at);
    _mm256_store_pd(&row->fy[j], fy);
    _mm256_store_pd(&row->gy[j], _mm256_sub_pd(one, fy));
  }
  PositionRowPortable<Geometry>(job, j, row);
}

// One channel of four pixels as bytes in 32-bit lanes. The words hold the
// left sample pixel's red, green and blue in bytes 0 to 2 (left) and the
// right one's in bytes 1 to 3 (right).
__attribute__((target("avx2"), always_inline)) inline __m128i SampleChannelAvx2(
    __m128i topLeft, __m128i topRight, __m128i bottomLeft, __m128i bottomRight, __m128i pickLeft,
    __m128i pickRight, __m256d gx, __m256d fx, __m256d gy, __m256d fy) {
  const __m256d p00 = _mm256_cvtepi32_pd(_mm_shuffle_epi8(topLeft, pickLeft));
  const __m256d p10 = _mm256_cvtepi32_pd(_mm_shuffle_epi8(topRight, pickRight));
  const __m256d p01 = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bottomLeft, pickLeft));
  const __m256d p11 = _mm256_cvtepi32_pd(_mm_shuffle_epi8(bottomRight, pickRight));
  const __m256d top = _mm256_add_pd(_mm256_mul_pd(p00, gx), _mm256_mul_pd(p10, fx));
  const __m256d bottom = _mm256_add_pd(_mm256_mul_pd(p01, gx), _mm256_mul_pd(p11, fx));
  const __m256d sample = _mm256_add_pd(_mm256_mul_pd(top, gy), _mm256_mul_pd(bottom, fy));
  // ClampToByte: min answers 255 for NaN as well.
  const __m128 v =
      _mm_max_ps(_mm_min_ps(_mm256_cvtpd_ps(sample), _mm_set1_ps(255.0f)), _mm_setzero_ps());
  return _mm_cvttps_epi32(v);
}

// Byte b of each 32-bit word, zero-extended.
__attribute__((target("avx2"), always_inline)) inline __m128i PickByte(char b) {
  return _mm_setr_epi8(b, -1, -1, -1, static_cast<char>(b + 4), -1, -1, -1,
                       static_cast<char>(b + 8), -1, -1, -1, static_cast<char>(b + 12), -1, -1, -1);
}

// Four unaligned 32-bit words as one vector.
__attribute__((target("avx2"), always_inline)) inline __m128i LoadWords(const unsigned char* a,
                                                                        const unsigned char* b,
                                                                        const unsigned char* c,
                                                                        const unsigned char* d) {
  int wa, wb, wc, wd;
  std::memcpy(&wa, a, sizeof wa);
  std::memcpy(&wb, b, sizeof wb);
  std::memcpy(&wc, c, sizeof wc);
  std::memcpy(&wd, d, sizeof wd);
  return _mm_setr_epi32(wa, wb, wc, wd);
}

// The samples of four pixels. Each pixel reads two 32-bit words per source
// row: the word at the left sample pixel and the word two bytes on, both
// inside the image.
__attribute__((target("avx2"))) void SampleRowAvx2(const RowJob& job, const RowPositions& row,
                                                   unsigned char* out) {
  const BlockColumns& c = *job.columns;
  const std::ptrdiff_t down = job.stride;
  // From [r0..r3 g0..g3 b0..b3 ...] to r0 g0 b0 r1 g1 b1 ...
  const __m128i interleave = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m128i pick0 = PickByte(0);
  const __m128i pick1 = PickByte(1);
  const __m128i pick2 = PickByte(2);
  const __m128i pick3 = PickByte(3);
  int j = 0;
  for (; j + 4 <= job.n; j += 4, out += 4 * kBytesPerPixel) {
    const unsigned char* s0 = job.source + row.at[j];
    const unsigned char* s1 = job.source + row.at[j + 1];
    const unsigned char* s2 = job.source + row.at[j + 2];
    const unsigned char* s3 = job.source + row.at[j + 3];
    const __m128i topLeft = LoadWords(s0, s1, s2, s3);
    const __m128i topRight = LoadWords(s0 + 2, s1 + 2, s2 + 2, s3 + 2);
    const __m128i bottomLeft = LoadWords(s0 + down, s1 + down, s2 + down, s3 + down);
    const __m128i bottomRight =
        LoadWords(s0 + down + 2, s1 + down + 2, s2 + down + 2, s3 + down + 2);
    const __m256d gx = _mm256_load_pd(&c.gx[j]);
    const __m256d fx = _mm256_load_pd(&c.fx[j]);
    const __m256d gy = _mm256_load_pd(&row.gy[j]);
    const __m256d fy = _mm256_load_pd(&row.fy[j]);
    const __m128i red =
        SampleChannelAvx2(topLeft, topRight, bottomLeft, bottomRight, pick0, pick1, gx, fx, gy, fy);
    const __m128i green =
        SampleChannelAvx2(topLeft, topRight, bottomLeft, bottomRight, pick1, pick2, gx, fx, gy, fy);
    const __m128i blue =
        SampleChannelAvx2(topLeft, topRight, bottomLeft, bottomRight, pick2, pick3, gx, fx, gy, fy);
    const __m128i planes =
        _mm_packus_epi16(_mm_packus_epi32(red, green), _mm_packus_epi32(blue, blue));
    const __m128i rgb = _mm_shuffle_epi8(planes, interleave);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rgb);
    const int last = _mm_extract_epi32(rgb, 2);
    std::memcpy(out + 8, &last, sizeof last);
  }
  SampleRowPortable(job, row, j, out);
}

template <class Geometry>
struct RowKernels {
  void (*position)(const RowJob& job, RowPositions* row);
  void (*sample)(const RowJob& job, const RowPositions& row, unsigned char* out);
};

template <class Geometry>
void PositionRowPortableAll(const RowJob& job, RowPositions* row) {
  PositionRowPortable<Geometry>(job, 0, row);
}

void SampleRowPortableAll(const RowJob& job, const RowPositions& row, unsigned char* out) {
  SampleRowPortable(job, row, 0, out);
}

template <class Geometry>
RowKernels<Geometry> ChooseRowKernels(KernelVariant kernel) {
  if (kernel == KernelVariant::kAvx2) return {PositionRowAvx2<Geometry>, SampleRowAvx2};
  return {PositionRowPortableAll<Geometry>, SampleRowPortableAll};
}

KernelVariant BestKernel() {
  static const KernelVariant best = BestSupportedVariant(kWarpVariants);
  return best;
}

// ---- Block driver ----------------------------------------------------------

// Asks for the cache lines that one output row of a block reads and writes.
// A hint only: what it fetches has no effect on the results.
void Prefetch(const RowJob& job, const RowPositions& row, unsigned char* outRow) {
  constexpr int kLine = 64;
  constexpr int kPixelsPerLine = kLine / kBytesPerPixel;
  for (int j = 0; j < job.n; j += kPixelsPerLine) {
    __builtin_prefetch(job.source + row.at[j]);
    __builtin_prefetch(job.source + row.at[j] + job.stride);
  }
  const int last = job.n - 1;
  __builtin_prefetch(job.source + row.at[last] + 2 * kBytesPerPixel - 1);
  __builtin_prefetch(job.source + row.at[last] + job.stride + 2 * kBytesPerPixel - 1);
  for (int k = 0; k < job.n * kBytesPerPixel; k += kLine) __builtin_prefetch(outRow + k, 1);
  __builtin_prefetch(outRow + job.n * kBytesPerPixel - 1, 1);
}

// Output rows [first, end) of a block whose columns start at outColumns.
template <class Geometry>
void ProduceRows(RowJob job, const RowKernels<Geometry>& kernels, unsigned char* outColumns,
                 std::ptrdiff_t outStride, int first, int end) {
  // The positions are found kAhead rows before they are sampled, so that the
  // source and output lines of that row can be fetched in advance: the rows
  // of a block lie a whole image row apart, out of reach of the processor's
  // own prefetching.
  constexpr int kAhead = 2;
  RowPositions ahead[kAhead];
  for (int v = first; v < std::min(first + kAhead, end); ++v) {
    job.vc = v - job.hhd;
    kernels.position(job, &ahead[(v - first) % kAhead]);
  }
  unsigned char* outRow = outColumns + static_cast<std::ptrdiff_t>(first) * outStride;
  for (int v = first; v < end; ++v, outRow += outStride) {
    RowPositions& row = ahead[(v - first) % kAhead];
    kernels.sample(job, row, outRow);
    if (v + kAhead >= end) continue;
    job.vc = v + kAhead - job.hhd;
    kernels.position(job, &row);
    Prefetch(job, row, outRow + kAhead * outStride);
  }
}

template <class Geometry>
void ProduceBlock(const Geometry& geometry, const RowKernels<Geometry>& kernels,
                  const RgbImage& source, RgbImage* out, int u0, int n) {
  if (n == 0) return;
  BlockColumns columns;
  for (int j = 0; j < n; ++j) {
    float sx;
    float cs;
    geometry.Column(u0 + j, &sx, &cs);
    SetColumn(&columns, j, sx, cs, source.width);
  }
  RowJob job;
  job.columns = &columns;
  job.n = n;
  job.hhd = geometry.hh;
  job.source = source.pixels;
  job.sourceHeight = source.height;
  job.stride = static_cast<std::ptrdiff_t>(source.width) * kBytesPerPixel;
  const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(out->width) * kBytesPerPixel;
  unsigned char* outColumns = out->pixels + static_cast<std::ptrdiff_t>(u0) * kBytesPerPixel;
  // The block's output rows are split over the workers; every row depends
  // only on the block's column quantities and its own row number.
  ParallelFor(0, out->height, kBlockGrainRows, [&](long long first, long long end) {
    ProduceRows(job, kernels, outColumns, outStride, static_cast<int>(first),
                static_cast<int>(end));
  });
}

// Sends the progress messages of each block's columns, then produces the
// columns whose position was sent. The messages are those of the column
// order, one for one: GETPOS once, then per column CHECKCANCEL and SETPOS,
// ending at the first cancellation.
template <class Geometry>
void ProduceAll(const Geometry& geometry, KernelVariant kernel, const RgbImage& source, RgbImage* out,
                HWND progressWnd, int progressSpan) {
  const RowKernels<Geometry> kernels = ChooseRowKernels<Geometry>(kernel);
  const int width = out->width;
  ProgressSteps progress(progressWnd, progressSpan, width);
  // Every block writes across all rows of the new image.
  MapBeforeSplitWrites(out->pixels,
                       static_cast<std::size_t>(out->width) * out->height * kBytesPerPixel);
  for (int u0 = 0; u0 < width; u0 += kBlockColumns) {
    const int n = std::min(kBlockColumns, width - u0);
    int ready = 0;
    while (ready < n && progress.BeginUnit(u0 + ready)) ++ready;
    ProduceBlock(geometry, kernels, source, out, u0, ready);
    if (ready < n) return;  // cancelled
  }
}

// ---- The warps -------------------------------------------------------------

bool UsableSource(const RgbImage* out, const RgbImage* source) {
  return out != nullptr && source != nullptr && source->pixels != nullptr && source->width >= 2 &&
         source->height >= 2;
}

}  // namespace

int WarpToCylinderWith(KernelVariant kernel, RgbImage* out, const RgbImage* source, float angle,
                             HWND progressWnd, int progressSpan) {
  const float half = angle * 0.5f;
  if (!(half > 0) || !std::isfinite(half) || !UsableSource(out, source)) return kWarpFailed;
  ToCylinder geometry;
  geometry.hw = static_cast<float>(source->width * 0.5);
  geometry.hh = static_cast<float>(source->height * 0.5);
  // The radius: the focal length in pixels (float).
  geometry.F = static_cast<float>(geometry.hw / std::tan(half * kDegreesToRadians));
  if (!std::isfinite(geometry.F)) return kWarpFailed;
  const double hw = geometry.hw;
  // The arc position of output column 0.
  geometry.xs = static_cast<int>(std::ceil(hw - geometry.F * std::atan(hw / geometry.F)));
  const int height = source->height;
  if (!AllocateImage(out, CylinderWidth(static_cast<std::uint32_t>(source->width), angle), height)) {
    return kWarpFailed;
  }
  ProduceAll(geometry, kernel, *source, out, progressWnd, progressSpan);
  return height;
}

int WarpFromCylinderWith(KernelVariant kernel, RgbImage* out, const RgbImage* source,
                               float angle, HWND progressWnd, int progressSpan) {
  const float half = angle * 0.5f;
  if (!(half > 0) || !std::isfinite(half) || !UsableSource(out, source)) return kWarpFailed;
  FromCylinder geometry;
  geometry.hw = static_cast<float>(source->width * 0.5);
  geometry.hh = static_cast<float>(source->height * 0.5);
  // The radius on which the half width spans the half angle (float).
  geometry.R = static_cast<float>((static_cast<double>(geometry.hw) * kHalfTurnDegrees) /
                                  (static_cast<double>(half) * kPi));
  if (!std::isfinite(geometry.R)) return kWarpFailed;
  const int height = source->height;
  if (!AllocateImage(out, source->width, height)) return kWarpFailed;
  ProduceAll(geometry, kernel, *source, out, progressWnd, progressSpan);
  return height;
}

int WarpToCylinder(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                   int progressSpan) {
  return WarpToCylinderWith(BestKernel(), out, source, angle, progressWnd, progressSpan);
}

int WarpFromCylinder(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                     int progressSpan) {
  return WarpFromCylinderWith(BestKernel(), out, source, angle, progressWnd, progressSpan);
}

// ---- In-place forms --------------------------------------------------------

namespace {

using WarpFunction = int (*)(RgbImage*, const RgbImage*, float, HWND, int);

bool ProjectInPlace(WarpFunction warp, RgbImage* image, float angle, HWND progressWnd) {
  const StageTimer timer(StitchStage::Projection);
  if (angle == 0.0f || std::isnan(angle)) return false;
  // Owned here until it replaces the image, so that an exception thrown from
  // the progress messages does not lose it.
  UniqueImage warped;
  if (warp(warped.get(), image, angle, progressWnd, kProjectionProgressSpan) == kWarpFailed) {
    return true;
  }
  DiscardPixels(image);
  *image = warped.Release();
  return true;
}

}  // namespace

bool ProjectOntoCylinder(RgbImage* image, float angle, HWND progressWnd) {
  return ProjectInPlace(WarpToCylinder, image, angle, progressWnd);
}

bool ProjectFromCylinder(RgbImage* image, float angle, HWND progressWnd) {
  return ProjectInPlace(WarpFromCylinder, image, angle, progressWnd);
}
