#include "engine/balance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool Samplable(const RgbImage* image) {
  return image != nullptr && image->pixels != nullptr && image->width >= 2 && image->height >= 2;
}

}  // namespace

bool SampleOverlap(BalanceSamples* samples, const RgbImage* A, const RgbImage* B, double x0,
                   double y0, double x1, double y1, const StitchPlacement* placement, double step,
                   int channel) {
  if (samples == nullptr || placement == nullptr || !Samplable(A) || !Samplable(B)) return false;
  if (channel < 0 || channel > 2 || !(step > 0)) return false;
  // B's frame is A's shifted by the placement.
  const double shiftX = static_cast<double>(placement->ax) - placement->bx;
  const double shiftY = static_cast<double>(placement->ay) - placement->by;
  BalanceSamples sums;
  for (double y = y0; y < y1; y += step) {
    for (double x = x0; x < x1; x += step) {
      const double a = SampleBilinear(A->pixels, A->width, A->height, static_cast<float>(x),
                                      static_cast<float>(y), channel);
      const double b = SampleBilinear(B->pixels, B->width, B->height, static_cast<float>(x - shiftX),
                                      static_cast<float>(y - shiftY), channel);
      sums.sumA += a;
      sums.sumB += b;
      sums.sumSqA += a * a;
      sums.sumSqB += b * b;
      ++sums.count;
    }
  }
  *samples = sums;
  return true;
}

bool EstimateBalance(ChannelBalance* balance, const RgbImage* A, const RgbImage* B, double x0,
                     double y0, double x1, double y1, const StitchPlacement* placement,
                     double step, int adjustSide, int channel) {
  if (balance == nullptr) return false;
  *balance = ChannelBalance{};
  if (adjustSide >= 3) return false;
  BalanceSamples s;
  if (!SampleOverlap(&s, A, B, x0, y0, x1, y1, placement, step, channel)) return false;
  if (s.count == 0) return false;
  const double n = static_cast<double>(s.count);
  const double meanA = s.sumA / n;
  const double meanB = s.sumB / n;
  const double meanSqA = s.sumSqA / n;
  const double meanSqB = s.sumSqB / n;
  // Nearly constant values can leave a mean square a hair below the squared
  // mean; there is no deviation to match then.
  if (meanSqA < meanA * meanA || meanSqB < meanB * meanB) return false;
  const double sdA = std::sqrt(meanSqA - meanA * meanA);
  const double sdB = std::sqrt(meanSqB - meanB * meanB);
  return SolveBalance(balance, adjustSide, meanA, meanB, sdA, sdB);
}

bool SolveBalance(ChannelBalance* balance, int adjustSide, double meanA, double meanB, double sdA,
                  double sdB) {
  if (balance == nullptr) return false;
  *balance = ChannelBalance{};
  if (sdA == 0 || sdB == 0) return false;
  switch (adjustSide) {
    case kAdjustBoth: {
      const double m = (meanA + meanB) * 0.5;
      balance->gainA = std::sqrt(sdB / sdA);
      balance->offsetA = m - balance->gainA * meanA;
      balance->gainB = std::sqrt(sdA / sdB);
      balance->offsetB = m - balance->gainB * meanB;
      return true;
    }
    case kAdjustRight:
      balance->gainA = 1;
      balance->offsetA = 0;
      balance->gainB = sdA / sdB;
      balance->offsetB = meanA - meanB * sdA / sdB;
      return true;
    case kAdjustLeft:
      balance->gainA = sdB / sdA;
      balance->offsetA = meanB - meanA * sdB / sdA;
      balance->gainB = 1;
      balance->offsetB = 0;
      return true;
    default:
      // Any other side would leave both curves zero and blacken an image.
      return false;
  }
}

void BuildToneLut(unsigned char* table, float gain, float offset) {
  const double g = gain;
  const double o = offset;
  for (int v = 0; v < 256; ++v) {
    const double mapped = v * g + o;
    table[v] = static_cast<unsigned char>(ClampToByte(static_cast<float>(mapped)));
  }
}

void ApplyToneLuts(unsigned char* pixels, int width, int height, const unsigned char* lut0,
                   const unsigned char* lut1, const unsigned char* lut2) {
  if (width <= 0 || height <= 0) return;
  const long long count = static_cast<long long>(width) * height;
  for (long long i = 0; i < count; ++i, pixels += kBytesPerPixel) {
    pixels[0] = lut0[pixels[0]];
    pixels[1] = lut1[pixels[1]];
    pixels[2] = lut2[pixels[2]];
  }
}

BalanceRegion OverlapRegion(const RgbImage& A, const RgbImage& B, int dy, int ov) {
  const long long wA = A.width;
  BalanceRegion region;
  region.x0 = static_cast<double>(wA - ov);
  region.x1 = static_cast<double>(wA);
  region.y0 = static_cast<double>(std::max(dy, 0));
  region.y1 = static_cast<double>(std::min<long long>(static_cast<long long>(A.height) - 1,
                                                      static_cast<long long>(dy) + B.height - 1));
  region.placement.ax = static_cast<int>(wA - ov);
  region.placement.ay = dy;
  return region;
}

void PrepareToneTables(ToneTables* tables, const RgbImage* A, const RgbImage* B, int dy, int ov,
                       int adjustSide, int balanceMode) {
  tables->valid = false;
  tables->channel = -1;
  std::memset(tables->lut, 0, sizeof tables->lut);
  // Negative modes are not balancing modes; a channel below 0 does not exist.
  if (balanceMode < 0 || balanceMode >= kBalanceOff) return;

  const BalanceRegion region = OverlapRegion(*A, *B, dy, ov);
  constexpr double kSampleStep = 10.0;
  auto estimate = [&](ChannelBalance* curve, int channel) {
    return EstimateBalance(curve, A, B, region.x0, region.y0, region.x1, region.y1,
                           &region.placement, kSampleStep, adjustSide, channel);
  };

  ChannelBalance curves[3];
  bool measured = true;
  if (balanceMode == kBalancePerChannel) {
    for (int c = 0; c < 3; ++c) {
      measured = estimate(&curves[c], c) && measured;
    }
  } else {
    measured = estimate(&curves[balanceMode], balanceMode);
    tables->channel = balanceMode;
  }
  if (!measured) return;
  for (int c = 0; c < 3; ++c) {
    BuildToneLut(tables->lut[c], static_cast<float>(curves[c].gainA),
                 static_cast<float>(curves[c].offsetA));
    BuildToneLut(tables->lut[3 + c], static_cast<float>(curves[c].gainB),
                 static_cast<float>(curves[c].offsetB));
  }
  tables->valid = true;
}
