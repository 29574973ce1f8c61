/*
 * Composes the pair by following each step literally, with nothing skipped or merged. It validates
 * the inputs and plans the rows and columns, then attaches a zero-filled output to out. Next come
 * two working rows, optional tone tables built from bilinear samples of the overlap, and the band
 * weights. Each output row then checks for cancellation, sends its progress position, copies the
 * source rows into zeroed working rows, maps them through the tables and picks every byte by its
 * column.
 */
#include "engine/compositing_reference.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/balance.h"
#include "engine/memory.h"
#include "engine/progress.h"
#include "platform/window.h"

int CompositePairReference(RgbImage* out, const RgbImage* left, const RgbImage* right, int dy,
                           int ov, int band, int extentMode, int adjustSide, int balanceMode,
                           HWND progressWnd, int progressSpan) {
  if (out == nullptr || left == nullptr || right == nullptr || left->pixels == nullptr ||
      right->pixels == nullptr) {
    return kStitchMissingImage;
  }
  const RgbImage& A = *left;
  const RgbImage& B = *right;
  const long long wA = A.width;
  const long long hA = A.height;
  const long long wB = B.width;
  const long long hB = B.height;

  // 1. Rows to cover.
  long long top = 0;
  long long bottom = 0;
  if (extentMode == kExtentUnion) {
    top = std::min<long long>(0, dy);
    bottom = std::max<long long>(hA, dy + hB);
  } else if (extentMode == kExtentIntersection) {
    top = std::max<long long>(0, dy);
    bottom = std::min<long long>(hA, dy + hB);
  } else if (extentMode == kExtentLeftRows) {
    top = 0;
    bottom = hA;
  } else {
    return kStitchUnsupportedMode;
  }
  // Checked only after the extent, so an unknown mode reports -103 before any overlap error, as
  // the fast compositor does.
  if (ov >= wA || ov >= wB) return kStitchOverlapTooWide;

  // 2. Sizes and the column layout (band kept within the overlap; a negative
  // overlap is a black gap without a band).
  long long H = bottom - top;
  if (H < 0) H = 0;
  const long long W = wA + wB - ov;
  if (H > INT_MAX || W > INT_MAX) return kStitchOutOfMemory;
  long long s = 0;
  long long q = 0;
  if (ov >= 0) {
    if (band < 0) band = 0;
    if (band > ov) band = ov;
    const long long d = ov - band;
    q = d / 2;
    // The odd column of d goes to A's side. With wA = 100, ov = 10 and band = 5: d = 5, q = 2 and
    // s = 3. Output columns 0..92 come from A, the band is 93..97 against B's columns 3..7, and
    // columns from 98 on come from B's column 8 onward.
    s = d % 2 == 0 ? q : q + 1;
  } else {
    band = 0;
    s = ov;
    // With ov = -3: aEnd = wA, bandEnd = wA and bStart = wA + 3, so three output columns are
    // matched by no branch and stay 0.
    q = ov;
  }
  const long long aEnd = wA - ov + s;     // columns before this come from A
  const long long bandEnd = aEnd + band;  // band columns up to here
  const long long bStart = wA - q;        // columns from here come from B

  // 3. The zero-filled output, owned by out from here on.
  const std::size_t outBytes = static_cast<std::size_t>(W * H * 3);
  auto* pixels = static_cast<unsigned char*>(EngineCalloc(EngineBuffer::Pixels, outBytes, 1));
  // From here on every return, including the memory failures below, leaves out holding this
  // buffer.
  if (pixels == nullptr) return kStitchOutOfMemory;
  out->width = static_cast<int>(W);
  out->height = static_cast<int>(H);
  out->pixels = pixels;

  // 4. Working rows.
  auto* rowA = static_cast<unsigned char*>(
      EngineMalloc(EngineBuffer::RowBuffer, static_cast<std::size_t>(wA * 3)));
  auto* rowB = static_cast<unsigned char*>(
      EngineMalloc(EngineBuffer::RowBuffer, static_cast<std::size_t>(wB * 3)));
  if (rowA == nullptr || rowB == nullptr) {
    std::free(rowA);
    std::free(rowB);
    return kStitchOutOfMemory;
  }

  // 5. Brightness balance.
  unsigned char luts[6][256];
  std::memset(luts, 0, sizeof luts);
  bool tablesValid = false;
  if (balanceMode >= 0 && balanceMode < kBalanceOff) {
    // The overlap in A's coordinates: columns wA - ov to wA, and the rows that both images have.
    const double x0 = static_cast<double>(wA - ov);
    const double x1 = static_cast<double>(wA);
    const double y0 = static_cast<double>(dy > 0 ? dy : 0);
    const double y1 = static_cast<double>(std::min(hA - 1, dy + hB - 1));
    StitchPlacement placement;
    placement.ax = static_cast<int>(wA - ov);
    placement.ay = dy;
    // Each value sampled bilinearly, as the measurement is defined.
    auto estimate = [&](ChannelBalance* curve, int channel) {
      *curve = ChannelBalance{};
      // Any adjustSide of 3 or more gives no estimate, so no tables are built and the pair
      // composes unbalanced.
      if (adjustSide >= 3) return false;
      BalanceSamples samples;
      return SampleOverlapBilinear(&samples, &A, &B, x0, y0, x1, y1, &placement, 10.0, channel) &&
             BalanceFromSamples(curve, samples, adjustSide);
    };
    ChannelBalance curves[3];
    if (balanceMode == kBalancePerChannel) {
      const bool red = estimate(&curves[0], 0);
      const bool green = estimate(&curves[1], 1);
      const bool blue = estimate(&curves[2], 2);
      // All three channels are estimated even after a failure, and any single failure switches
      // balancing off.
      tablesValid = red && green && blue;
    } else {
      tablesValid = estimate(&curves[balanceMode], balanceMode);
    }
    if (tablesValid) {
      // Tables 0..2 hold A's curves and 3..5 hold B's. In a single-channel mode only the curves at
      // index balanceMode are set, and the other tables are built from default curves.
      for (int k = 0; k < 6; ++k) {
        const ChannelBalance& c = curves[k % 3];
        if (k < 3) {
          BuildToneLut(luts[k], static_cast<float>(c.gainA), static_cast<float>(c.offsetA));
        } else {
          BuildToneLut(luts[k], static_cast<float>(c.gainB), static_cast<float>(c.offsetB));
        }
      }
    }
  }
  // The tables of image i for bytes 0, 1, 2.
  auto tableOf = [&](int image, int k) -> const unsigned char* {
    // In a single-channel mode every byte uses that channel's table; for example, with balanceMode
    // 1 all three bytes of B go through luts[4].
    const int channel = balanceMode == kBalancePerChannel ? k : balanceMode;
    return luts[image * 3 + channel];
  };

  // 6. Blend weights.
  const std::size_t weightBytes = static_cast<std::size_t>(band) * sizeof(double);
  auto* w1 = static_cast<double*>(EngineMalloc(EngineBuffer::Table, weightBytes));
  auto* w2 = static_cast<double*>(EngineMalloc(EngineBuffer::Table, weightBytes));
  if (w1 == nullptr || w2 == nullptr) {
    std::free(w1);
    std::free(w2);
    std::free(rowA);
    std::free(rowB);
    return kStitchOutOfMemory;
  }
  MakeBlendWeights(w1, w2, band);

  // 7. Progress base.
  long long base = 0;
  // Positions count up from the bar's current value: with progressSpan 10 and H 4, the rows send
  // base + 2, 5, 7 and 10.
  if (progressWnd != nullptr) base = SendMessage(progressWnd, WM_PROGRESS_GETPOS, 0, 0);

  // 8. Rows.
  for (long long r = 0; r < H; ++r) {
    const long long y = top + r;
    if (progressWnd != nullptr) {
      // A cancellation leaves the remaining rows at the buffer's zero fill and still returns 0.
      if (SendMessage(progressWnd, WM_PROGRESS_CHECKCANCEL, 0, 0) != 0) break;
      const long long position = base + (r + 1) * progressSpan / H;
      SendMessage(progressWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(position), 0);
    }

    // Zeroed first, so that a row the image lacks is black, and with balancing it becomes whatever
    // the tables map 0 to.
    std::memset(rowA, 0, static_cast<std::size_t>(wA * 3));
    std::memset(rowB, 0, static_cast<std::size_t>(wB * 3));
    if (y >= 0 && y < hA) std::memcpy(rowA, A.pixels + y * wA * 3, static_cast<std::size_t>(wA * 3));
    if (y - dy >= 0 && y - dy < hB) {
      std::memcpy(rowB, B.pixels + (y - dy) * wB * 3, static_cast<std::size_t>(wB * 3));
    }

    if (tablesValid) {
      if (adjustSide == kAdjustBoth) {
        ApplyToneLuts(rowA, static_cast<int>(wA), 1, tableOf(0, 0), tableOf(0, 1), tableOf(0, 2));
        ApplyToneLuts(rowB, static_cast<int>(wB), 1, tableOf(1, 0), tableOf(1, 1), tableOf(1, 2));
      } else if (adjustSide == kAdjustRight) {
        ApplyToneLuts(rowB, static_cast<int>(wB), 1, tableOf(1, 0), tableOf(1, 1), tableOf(1, 2));
      } else {
        ApplyToneLuts(rowA, static_cast<int>(wA), 1, tableOf(0, 0), tableOf(0, 1), tableOf(0, 2));
      }
    }

    unsigned char* outRow = pixels + r * W * 3;
    for (long long x = 0; x < W; ++x) {
      for (int k = 0; k < 3; ++k) {
        unsigned char value = 0;
        if (x < aEnd) {
          value = rowA[x * 3 + k];
        } else if (x < bandEnd) {
          const long long i = x - aEnd;
          const double a = rowA[x * 3 + k];
          const double b = rowB[(s + i) * 3 + k];
          // The result is truncated toward zero, not rounded.
          value = static_cast<unsigned char>(static_cast<int>(a + (b - a) * w2[i]));
        } else if (x >= bStart) {
          // Output column x shows B's column x - (wA - ov); band columns do the same through s +
          // i.
          value = rowB[(x - (wA - ov)) * 3 + k];
        }
        outRow[x * 3 + k] = value;
      }
    }
  }

  // 9. Release the working storage.
  std::free(w1);
  std::free(w2);
  std::free(rowA);
  std::free(rowB);
  return kStitchOk;
}

void ApplyToneLuts(unsigned char* pixels, int width, int height, const unsigned char* lut0,
                   const unsigned char* lut1, const unsigned char* lut2) {
  if (width <= 0 || height <= 0) return;
  // width x height is formed in long long, so a large image cannot overflow int here.
  const long long count = static_cast<long long>(width) * height;
  for (long long i = 0; i < count; ++i, pixels += kBytesPerPixel) {
    pixels[0] = lut0[pixels[0]];
    pixels[1] = lut1[pixels[1]];
    pixels[2] = lut2[pixels[2]];
  }
}
