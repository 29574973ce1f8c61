// Cylindrical projection and angle of view.
//
// The arithmetic of every quantity is fixed: intermediates are doubles and
// trigonometry goes through the double functions of the C library; a value is
// rounded to a 32-bit float only where noted "(float)" below. The warps are
// defined column by column (one output column after another, each with its
// progress messages), but they work here in blocks of columns: the messages
// for a block are sent first, then the block is produced row by row, which
// reads the source and writes the output along their rows. The per-column
// quantities are computed once per column, the per-row ones once per pixel,
// exactly as the column order would compute them, so the bytes are the same
// (projection_reference.cpp keeps the column order for comparison).
#include "engine/projection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/memory.h"
#include "engine/progress.h"

namespace {

// Section index: angle of view; geometry of the warps; sampling kernels;
// block driver; the warps; in-place forms.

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
  // For a finite cylinder the arc lies between 0 and the width.
  if (!std::isfinite(arc)) return 0;
  return static_cast<int>(arc);
}

namespace {

// ---- Geometry of the warps -------------------------------------------------

// Where one output column samples the source: the horizontal half of
// SampleBilinear's work, done once per column.
struct ColumnSample {
  std::ptrdiff_t offset;  // byte offset of the left sample column in a row
  double fx;              // weight of the right sample column
  double gx;              // 1 - fx, the weight of the left one
  double cs;              // the column's vertical factor (a float's value)
};

// A source position along one axis as SampleBilinear takes it: the float
// position, truncated toward zero and clamped to the edge cells; returns the
// cell and sets the fraction.
inline int ClampedCell(float position, int size, double* fraction) {
  double p = position;
  int cell;
  // Truncation toward zero; far outside (and NaN) a cell that the clamp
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

ColumnSample MakeColumn(float sx, float cs, int sourceWidth) {
  ColumnSample column;
  const int xi = ClampedCell(sx, sourceWidth, &column.fx);
  column.offset = static_cast<std::ptrdiff_t>(xi) * kBytesPerPixel;
  column.gx = 1 - column.fx;
  column.cs = cs;
  return column;
}

// Planar to cylinder: output column u lies at arc position u + xs - hw on the
// cylinder of radius F.
struct ToCylinder {
  float hw;
  float hh;
  float F;
  int xs;
  int sourceWidth;

  ColumnSample Column(int u) const {
    const double theta = (static_cast<double>(u + xs) - hw) / F;
    const float cs = static_cast<float>(std::cos(theta));
    const float sx = static_cast<float>(F * std::tan(theta) + hw);
    return MakeColumn(sx, cs, sourceWidth);
  }
  // Output row v of a column with factor cs samples source row (float):
  static float Row(double vc, double cs, double hhd) {
    return static_cast<float>(vc / cs + hhd);
  }
};

// Cylinder to planar: output column u looks along the angle atan((u - hw) / R)
// onto the cylinder of radius R.
struct FromCylinder {
  float hw;
  float hh;
  float R;
  int sourceWidth;

  ColumnSample Column(int u) const {
    const double phi = std::atan((u - static_cast<double>(hw)) / R);
    const float cs = static_cast<float>(std::cos(phi));
    const float sx = static_cast<float>(R * phi + hw);
    return MakeColumn(sx, cs, sourceWidth);
  }
  static float Row(double vc, double cs, double hhd) {
    return static_cast<float>(vc * cs + hhd);
  }
};

// ---- Sampling kernels ------------------------------------------------------

// ClampToByte, inlined.
inline unsigned char ToByte(float v) {
  if (!(v <= 255.0f)) return 255;
  if (v < 0.0f) return 0;
  return static_cast<unsigned char>(static_cast<int>(v));
}

// Columns [0, n) of one output row from the block's column samples; vc is
// v - hh for the row. The arithmetic is SampleBilinear's, term for term.
template <class Geometry>
void ProduceRow(const ColumnSample* columns, int n, double vc, double hhd,
                const unsigned char* source, int sourceHeight, std::ptrdiff_t stride,
                unsigned char* out) {
  for (int j = 0; j < n; ++j) {
    const ColumnSample& c = columns[j];
    double fy;
    const int yi = ClampedCell(Geometry::Row(vc, c.cs, hhd), sourceHeight, &fy);
    const double gy = 1 - fy;
    const unsigned char* p00 = source + yi * stride + c.offset;
    const unsigned char* p01 = p00 + stride;
    for (int k = 0; k < kBytesPerPixel; ++k) {
      const double top = p00[k] * c.gx + p00[k + kBytesPerPixel] * c.fx;
      const double bottom = p01[k] * c.gx + p01[k + kBytesPerPixel] * c.fx;
      out[j * kBytesPerPixel + k] = ToByte(static_cast<float>(top * gy + bottom * fy));
    }
  }
}

// ---- Block driver ----------------------------------------------------------

// Columns per block: enough to make the row-wise passes worth while, few
// enough that the bar never runs far ahead of the work.
constexpr int kBlockColumns = 64;

template <class Geometry>
void ProduceBlock(const Geometry& geometry, const RgbImage& source, RgbImage* out, int u0,
                  int n) {
  ColumnSample columns[kBlockColumns];
  for (int j = 0; j < n; ++j) columns[j] = geometry.Column(u0 + j);
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(source.width) * kBytesPerPixel;
  const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(out->width) * kBytesPerPixel;
  const double hhd = geometry.hh;
  unsigned char* row = out->pixels + static_cast<std::ptrdiff_t>(u0) * kBytesPerPixel;
  for (int v = 0; v < out->height; ++v, row += outStride) {
    ProduceRow<Geometry>(columns, n, v - hhd, hhd, source.pixels, source.height, stride, row);
  }
}

// Sends the progress messages of each block's columns, then produces the
// columns whose position was sent. The messages are the column order's, one
// for one: GETPOS once, then per column CHECKCANCEL and SETPOS, ending at the
// first cancellation.
template <class Geometry>
void ProduceAll(const Geometry& geometry, const RgbImage& source, RgbImage* out,
                HWND progressWnd, int progressSpan) {
  const int width = out->width;
  ProgressSteps progress(progressWnd, progressSpan, width);
  for (int u0 = 0; u0 < width; u0 += kBlockColumns) {
    const int n = std::min(kBlockColumns, width - u0);
    int ready = 0;
    while (ready < n && progress.BeginUnit(u0 + ready)) ++ready;
    ProduceBlock(geometry, source, out, u0, ready);
    if (ready < n) return;  // cancelled
  }
}

// ---- The warps -------------------------------------------------------------

bool UsableSource(const RgbImage* out, const RgbImage* source) {
  return out != nullptr && source != nullptr && source->pixels != nullptr && source->width >= 2 &&
         source->height >= 2;
}

// Writes the sizes and takes the buffer; false when it cannot be had.
bool Allocate(RgbImage* out, int width, int height) {
  std::size_t bytes = 0;
  if (!ImageBytes(width, height, kBytesPerPixel, &bytes) ||
      bytes > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  out->width = width;
  out->height = height;
  out->byteSize = static_cast<std::uint32_t>(bytes);
  out->pixels = static_cast<unsigned char*>(EngineMalloc(EngineBuffer::Pixels, bytes));
  return out->pixels != nullptr;
}

}  // namespace

int WarpToCylinder(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                   int progressSpan) {
  const float half = angle * 0.5f;
  if (!(half > 0) || !std::isfinite(half) || !UsableSource(out, source)) return kWarpFailed;
  ToCylinder geometry;
  geometry.sourceWidth = source->width;
  geometry.hw = static_cast<float>(source->width * 0.5);
  geometry.hh = static_cast<float>(source->height * 0.5);
  // The radius: focal length in pixels (float).
  geometry.F = static_cast<float>(geometry.hw / std::tan(half * kDegreesToRadians));
  if (!std::isfinite(geometry.F)) return kWarpFailed;
  const double hw = geometry.hw;
  // The arc position of output column 0.
  geometry.xs = static_cast<int>(std::ceil(hw - geometry.F * std::atan(hw / geometry.F)));
  const int height = source->height;
  if (!Allocate(out, CylinderWidth(static_cast<std::uint32_t>(source->width), angle), height)) {
    return kWarpFailed;
  }
  ProduceAll(geometry, *source, out, progressWnd, progressSpan);
  return height;
}

int WarpFromCylinder(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                     int progressSpan) {
  const float half = angle * 0.5f;
  if (!(half > 0) || !std::isfinite(half) || !UsableSource(out, source)) return kWarpFailed;
  FromCylinder geometry;
  geometry.sourceWidth = source->width;
  geometry.hw = static_cast<float>(source->width * 0.5);
  geometry.hh = static_cast<float>(source->height * 0.5);
  // The radius on which the half width spans the half angle (float).
  geometry.R = static_cast<float>((static_cast<double>(geometry.hw) * kHalfTurnDegrees) /
                                  (static_cast<double>(half) * kPi));
  if (!std::isfinite(geometry.R)) return kWarpFailed;
  const int height = source->height;
  if (!Allocate(out, source->width, height)) return kWarpFailed;
  ProduceAll(geometry, *source, out, progressWnd, progressSpan);
  return height;
}

// ---- In-place forms --------------------------------------------------------

namespace {

using WarpFunction = int (*)(RgbImage*, const RgbImage*, float, HWND, int);

bool ProjectInPlace(WarpFunction warp, RgbImage* image, float angle, HWND progressWnd) {
  if (angle == 0.0f || std::isnan(angle)) return false;
  RgbImage warped;
  if (warp(&warped, image, angle, progressWnd, kProjectionProgressSpan) == kWarpFailed) {
    return true;
  }
  std::free(image->pixels);
  *image = warped;
  return true;
}

}  // namespace

bool ProjectOntoCylinder(RgbImage* image, float angle, HWND progressWnd) {
  return ProjectInPlace(WarpToCylinder, image, angle, progressWnd);
}

bool ProjectFromCylinder(RgbImage* image, float angle, HWND progressWnd) {
  return ProjectInPlace(WarpFromCylinder, image, angle, progressWnd);
}
