/*
 * Resamples an RGB image between a flat view and a cylindrical one. For each output column the
 * code computes a source column and a per-column row scale, then SampleBilinear and ClampToByte
 * produce each byte of every pixel in that column. Both warps check the angle and the source,
 * allocate the output and walk the columns under ProgressSteps. If BeginUnit returns false, the
 * loop stops, the unreached columns stay as AllocateImage left them, and h is still returned.
 */
#include "engine/projection_reference.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/memory.h"
#include "engine/progress.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519444445;
constexpr float kHalfTurnDegrees = 180.0f;
constexpr float kPi = 3.1415927f;

// Rejects null pointers and any source narrower or shorter than 2 pixels.
bool UsableSource(const RgbImage* out, const RgbImage* source) {
  return out != nullptr && source != nullptr && source->pixels != nullptr && source->width >= 2 &&
         source->height >= 2;
}

void StorePixel(RgbImage* out, int u, int v, const RgbImage* source, float sx, float sy) {
  // The offset is computed in size_t so that v times width cannot overflow int on large outputs.
  unsigned char* pixel =
      out->pixels + (static_cast<std::size_t>(v) * out->width + u) * kBytesPerPixel;
  for (int k = 0; k < kBytesPerPixel; ++k) {
    const float sample = static_cast<float>(
        SampleBilinear(source->pixels, source->width, source->height, sx, sy, k));
    pixel[k] = static_cast<unsigned char>(ClampToByte(sample));
  }
}

}  // namespace

int WarpToCylinderReference(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                            int progressSpan) {
  const float half = angle * 0.5f;
  // The negated comparison also rejects a NaN angle, and isfinite rejects infinity.
  if (!(half > 0) || !std::isfinite(half) || !UsableSource(out, source)) return kWarpFailed;
  const int w = source->width;
  const int h = source->height;
  const float hw = static_cast<float>(w * 0.5);
  const float hh = static_cast<float>(h * 0.5);
  // Example: w = 640 and angle = 90 give hw = 320, half = 45 and F = 320 / tan(45°) = 320.
  const float F = static_cast<float>(hw / std::tan(half * kDegreesToRadians));
  if (!std::isfinite(F)) return kWarpFailed;
  const int W = CylinderWidth(static_cast<std::uint32_t>(w), angle);
  if (!AllocateImage(out, W, h)) return kWarpFailed;
  // xs shifts output column 0 to the first source column the cylinder covers. With w = 640 and F =
  // 320: ceil(320 − 320·atan(1)) = ceil(68.7) = 69.
  const int xs = static_cast<int>(std::ceil(hw - F * std::atan(static_cast<double>(hw) / F)));

  ProgressSteps progress(progressWnd, progressSpan, W);
  for (int u = 0; u < W; ++u) {
    if (!progress.BeginUnit(u)) break;
    // Continuing the example, u = 0 gives theta ≈ (69 − 320)/320 ≈ −0.784 and sx ≈ 0.5, which is
    // near the left edge.
    const double theta = (static_cast<double>(u + xs) - hw) / F;
    const float cs = static_cast<float>(std::cos(theta));
    const float sx = static_cast<float>(F * std::tan(theta) + hw);
    for (int v = 0; v < h; ++v) {
      const float sy = static_cast<float>((v - static_cast<double>(hh)) / cs + hh);
      StorePixel(out, u, v, source, sx, sy);
    }
  }
  return h;
}

int WarpFromCylinderReference(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                              int progressSpan) {
  const float half = angle * 0.5f;
  if (!(half > 0) || !std::isfinite(half) || !UsableSource(out, source)) return kWarpFailed;
  const int w = source->width;
  const int h = source->height;
  const float hw = static_cast<float>(w * 0.5);
  const float hh = static_cast<float>(h * 0.5);
  // Example: w = 640 and angle = 90 give R = 320·180/(45·π) ≈ 407.4.
  const float R = static_cast<float>((static_cast<double>(hw) * kHalfTurnDegrees) /
                                     (static_cast<double>(half) * kPi));
  if (!std::isfinite(R)) return kWarpFailed;
  if (!AllocateImage(out, w, h)) return kWarpFailed;

  ProgressSteps progress(progressWnd, progressSpan, w);
  for (int u = 0; u < w; ++u) {
    if (!progress.BeginUnit(u)) break;
    // Continuing the example, u = 0 gives phi = atan(−320/407.4) ≈ −0.666 and sx ≈ 48.7. Rows are
    // then pulled toward hh by cos(phi).
    const double phi = std::atan((u - static_cast<double>(hw)) / R);
    const float cs = static_cast<float>(std::cos(phi));
    const float sx = static_cast<float>(R * phi + hw);
    for (int v = 0; v < h; ++v) {
      const float sy = static_cast<float>((v - static_cast<double>(hh)) * cs + hh);
      StorePixel(out, u, v, source, sx, sy);
    }
  }
  return h;
}
