/*
 * Evens out one colour channel of a pair's two images over their overlap and turns the result into
 * per-image tone tables. The chain runs SampleOverlap (or its bilinear form) for sums, then
 * BalanceFromSamples for means and deviations, then SolveBalance for a gain and offset per image,
 * then BuildToneLut to write each curve as a 256-byte table. PrepareToneTables drives the chain
 * over the region given by OverlapRegion. Each step resets its output before it can fail, so a
 * failure leaves zero curves and tables marked invalid.
 */
#include "engine/balance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Two pixels in each direction keep size - 2, the highest cell ClampedCell returns, from going
// negative.
bool Samplable(const RgbImage* image) {
  return image != nullptr && image->pixels != nullptr && image->width >= 2 && image->height >= 2;
}

bool SampleArgumentsValid(const BalanceSamples* samples, const RgbImage* A, const RgbImage* B,
                          const StitchPlacement* placement, double step, int channel) {
  return samples != nullptr && placement != nullptr && Samplable(A) && Samplable(B) &&
         channel >= 0 && channel <= 2 && step > 0;
}

// Whole numbers small enough that every position of the grid, in doubles and
// as the float handed to SampleBilinear, is the same whole number.
constexpr double kWholeLimit = 1 << 23;

// This rejects fractions, infinities and NaN, since NaN never equals its own floor, as well as
// magnitudes above the limit.
bool SmallWhole(double v) { return std::floor(v) == v && std::fabs(v) <= kWholeLimit; }

// The byte that SampleBilinear returns at a whole position: both fractions
// are 0 after the edge clamp, so the interpolation gives back the byte of the
// clamped cell exactly.
int ClampedCell(double position, int size) {
  // Callers pass only whole positions, so the cast is exact. Example with size 100: position 99
  // gives 98 and -3 gives 0, so the last column reads the one before it.
  const int cell = static_cast<int>(position);
  return cell < 0 ? 0 : cell > size - 2 ? size - 2 : cell;
}

}  // namespace

bool SampleOverlap(BalanceSamples* samples, const RgbImage* A, const RgbImage* B, double x0,
                   double y0, double x1, double y1, const StitchPlacement* placement, double step,
                   int channel) {
  if (!SampleArgumentsValid(samples, A, B, placement, step, channel)) return false;
  // The shift is formed in double, so subtracting two large ints cannot overflow.
  const double shiftX = static_cast<double>(placement->ax) - placement->bx;
  const double shiftY = static_cast<double>(placement->ay) - placement->by;
  // The direct path needs every grid position in A and in B to be an exact whole number. The
  // std::min tests also fail for a NaN bound, which then goes to the bilinear path.
  const bool wholeGrid = SmallWhole(x0) && SmallWhole(y0) && SmallWhole(step) &&
                         SmallWhole(shiftX) && SmallWhole(shiftY) &&
                         std::min(x1, kWholeLimit) == x1 && std::min(y1, kWholeLimit) == y1;
  if (!wholeGrid) {
    return SampleOverlapBilinear(samples, A, B, x0, y0, x1, y1, placement, step, channel);
  }
  // Every position is a whole number: read the bytes directly. The sums run
  // in the same order and in doubles, so they are those of the bilinear
  // sampling bit for bit.
  const std::size_t strideA = static_cast<std::size_t>(A->width) * kBytesPerPixel;
  const std::size_t strideB = static_cast<std::size_t>(B->width) * kBytesPerPixel;
  BalanceSamples sums;
  for (double y = y0; y < y1; y += step) {
    // Each row pointer already includes the channel byte, so a pixel is reached by its clamped
    // cell times kBytesPerPixel.
    const unsigned char* rowA = A->pixels + ClampedCell(y, A->height) * strideA + channel;
    const unsigned char* rowB = B->pixels + ClampedCell(y - shiftY, B->height) * strideB + channel;
    for (double x = x0; x < x1; x += step) {
      const double a = rowA[ClampedCell(x, A->width) * kBytesPerPixel];
      const double b = rowB[ClampedCell(x - shiftX, B->width) * kBytesPerPixel];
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

bool SampleOverlapBilinear(BalanceSamples* samples, const RgbImage* A, const RgbImage* B,
                           double x0, double y0, double x1, double y1,
                           const StitchPlacement* placement, double step, int channel) {
  if (!SampleArgumentsValid(samples, A, B, placement, step, channel)) return false;
  // B's frame is A's shifted by the placement.
  const double shiftX = static_cast<double>(placement->ax) - placement->bx;
  const double shiftY = static_cast<double>(placement->ay) - placement->by;
  BalanceSamples sums;
  for (double y = y0; y < y1; y += step) {
    // Once y is so large that adding step leaves it unchanged, the loop would never end. Breaking
    // here keeps the sums gathered so far.
    if (!(y + step > y)) break;  // a step too small to move on
    for (double x = x0; x < x1; x += step) {
      if (!(x + step > x)) break;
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

bool BalanceFromSamples(ChannelBalance* balance, const BalanceSamples& s, int adjustSide) {
  if (balance == nullptr) return false;
  *balance = ChannelBalance{};
  // Zeroing before the count test means every false return leaves zero curves. Example: two points
  // with A values 10 and 30 give meanA 20, meanSqA 500 and sdA sqrt(500 - 400) = 10.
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

bool EstimateBalance(ChannelBalance* balance, const RgbImage* A, const RgbImage* B, double x0,
                     double y0, double x1, double y1, const StitchPlacement* placement,
                     double step, int adjustSide, int channel) {
  if (balance == nullptr) return false;
  *balance = ChannelBalance{};
  // Negative sides pass this test and fail later in SolveBalance's default case.
  if (adjustSide >= 3) return false;
  BalanceSamples s;
  if (!SampleOverlap(&s, A, B, x0, y0, x1, y1, placement, step, channel)) return false;
  return BalanceFromSamples(balance, s, adjustSide);
}

bool SolveBalance(ChannelBalance* balance, int adjustSide, double meanA, double meanB, double sdA,
                  double sdB) {
  if (balance == nullptr) return false;
  *balance = ChannelBalance{};
  // A zero deviation would be a divisor in every case below.
  if (sdA == 0 || sdB == 0) return false;
  switch (adjustSide) {
    case kAdjustBoth: {
      // Example with meanA 100, meanB 120, sdA 20 and sdB 40: m is 110, gainA is about 1.414 and
      // offsetA about -31.4, gainB is about 0.707 and offsetB about 25.1. Both images then have
      // mean 110 and deviation about 28.3.
      const double m = (meanA + meanB) * 0.5;
      balance->gainA = std::sqrt(sdB / sdA);
      balance->offsetA = m - balance->gainA * meanA;
      balance->gainB = std::sqrt(sdA / sdB);
      balance->offsetB = m - balance->gainB * meanB;
      return true;
    }
    // With the same numbers, gainB is 0.5 and offsetB is 100 - 60 = 40, so B's mean 120 maps to
    // 100. A stays the identity.
    case kAdjustRight:
      balance->gainA = 1;
      balance->offsetA = 0;
      balance->gainB = sdA / sdB;
      balance->offsetB = meanA - meanB * sdA / sdB;
      return true;
    // With the same numbers, gainA is 2 and offsetA is 120 - 200 = -80, which takes A's mean 100
    // to 120.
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
  // Widening to double keeps v x gain + offset in double, and the only narrowing is to float
  // before ClampToByte. Example: gain 0.5, offset 40 and v = 200 give 140.
  const double g = gain;
  const double o = offset;
  for (int v = 0; v < 256; ++v) {
    const double mapped = v * g + o;
    table[v] = static_cast<unsigned char>(ClampToByte(static_cast<float>(mapped)));
  }
}

BalanceRegion OverlapRegion(const RgbImage& A, const RgbImage& B, int dy, int ov) {
  const long long wA = A.width;
  BalanceRegion region;
  region.x0 = static_cast<double>(wA - ov);
  region.x1 = static_cast<double>(wA);
  region.y0 = static_cast<double>(std::max(dy, 0));
  // Example: wA 100, ov 20, dy -5, hA 80 and hB 90 give x0 80, x1 100, y0 0 and y1 = min(79, 84) =
  // 79.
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
  // Everything is reset before any early return, so a skipped or failed balance never leaves
  // earlier tables marked valid.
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
      // estimate comes before the && so that every channel is measured even after a failure.
      // measured ends true only if all three succeed.
      measured = estimate(&curves[c], c) && measured;
    }
  } else {
    // Only curves[balanceMode] is filled. The other two keep their zero curves, and For never
    // selects those tables once channel is set.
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
