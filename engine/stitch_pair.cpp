// The pair stitch: registration, then compositing at the position found (or
// given), with every failure a result code.
//
// Registration can run out of memory in two ways: its row statistics give -4,
// and a reduced copy that cannot be allocated raises the class library's
// CMemoryException. The pair stitch raises no exception, so it catches that
// one as well and reports -4 like any other exhaustion; the caller sees one
// code for one condition.
#include <algorithm>
#include <climits>
#include <limits>

#include "engine/compositing.h"
#include "engine/registration.h"
#include "engine/stage_clock.h"
#include "engine/stitch_pair.h"
#include "platform/exception.h"

namespace {

bool HasPixels(const RgbImage* image) { return image != nullptr && image->pixels != nullptr; }

bool IsPairMode(int mode) {
  return mode == kPairSearch || mode == kPairHinted || mode == kPairPlaced ||
         mode == kPairSearchOnly || mode == kPairHintedOnly;
}

bool FitsInt(long long v) { return v >= INT_MIN && v <= INT_MAX; }

int Saturate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// FindOverlap with its memory exception turned into -4.
int Register(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* dx, int* dy,
             int radiusX, int radiusY, HWND progressWnd, double* correlation) {
  const StageTimer timer(StitchStage::Registration);
  try {
    return FindOverlapScored(A, B, params, dx, dy, radiusX, radiusY, progressWnd, correlation);
  } catch (CMemoryException* e) {
    e->Delete();
    return kStitchOutOfMemory;
  }
}

}  // namespace

int StitchPair(RgbImage* out, const RgbImage* left, const RgbImage* right,
               StitchPlacement* placement, const MatchParams* params, int pairMode,
               int extentMode, int adjustSide, int balanceMode, HWND progressWnd,
               int progressSpan) {
  return StitchPair(out, left, right, placement, params, pairMode, extentMode, adjustSide,
                    balanceMode, progressWnd, progressSpan, nullptr);
}

int StitchPair(RgbImage* out, const RgbImage* left, const RgbImage* right,
               StitchPlacement* placement, const MatchParams* params, int pairMode,
               int extentMode, int adjustSide, int balanceMode, HWND progressWnd,
               int progressSpan, PairMatch* match) {
  if (match != nullptr) *match = PairMatch{};
  // Without a placement or parameters there is nothing to stitch with.
  if (out == nullptr || !HasPixels(left) || !HasPixels(right) || placement == nullptr ||
      params == nullptr) {
    return kStitchMissingImage;
  }
  if (!IsPairMode(pairMode)) return kStitchUnsupportedMode;
  const RgbImage& A = *left;
  const RgbImage& B = *right;

  int result = kStitchOk;
  if (pairMode != kPairPlaced) {
    const bool hinted = pairMode == kPairHinted || pairMode == kPairHintedOnly;
    int dx = 0;
    int dy = 0;
    int radiusX = 0;
    int radiusY = 0;
    if (hinted) {
      dx = Saturate(static_cast<long long>(placement->ax) - placement->bx);
      dy = Saturate(static_cast<long long>(placement->ay) - placement->by);
      radiusX = Saturate(static_cast<long long>(params->hintRangeXPct) * std::min(A.width, B.width) / 100);
      radiusY =
          Saturate(static_cast<long long>(params->hintRangeYPct) * std::min(A.height, B.height) / 100);
    }
    double correlation = std::numeric_limits<double>::quiet_NaN();
    const int found =
        Register(&A, &B, params, &dx, &dy, radiusX, radiusY, progressWnd, &correlation);
    if (match != nullptr) {
      match->x = dx;
      match->y = dy;
      match->correlation = correlation;
    }
    if (found == kStitchOutOfMemory || found == kStitchMissingImage) return found;
    // -100 and -102 go on with the position as the search left it.
    if (found == kStitchBorderWarning) result = kStitchBorderWarning;
    if (hinted) {
      placement->bx = Saturate(static_cast<long long>(placement->ax) - dx);
      placement->by = Saturate(static_cast<long long>(placement->ay) - dy);
      placement->bxf = placement->bx;
      placement->byf = placement->by;
    } else {
      placement->ax = dx;
      placement->ay = dy;
      placement->bx = 0;
      placement->by = 0;
      placement->bxf = 0;
      placement->byf = 0;
    }
    if (pairMode == kPairSearchOnly || pairMode == kPairHintedOnly) return result;
  }

  // Differences in 64 bits: a given placement may hold any values.
  const long long dx = static_cast<long long>(placement->ax) - placement->bx;
  const long long dy = static_cast<long long>(placement->ay) - placement->by;
  const long long ov = static_cast<long long>(A.width) - dx;
  if (ov >= A.width || ov >= B.width) return kStitchOverlapTooWide;
  // An offset that does not fit 32 bits describes an output too large to hold.
  if (!FitsInt(dy) || !FitsInt(ov)) return kStitchOutOfMemory;
  const int band = Saturate(static_cast<long long>(params->blendPct) * ov / 100);

  const int composed = CompositePair(out, &A, &B, static_cast<int>(dy), static_cast<int>(ov), band,
                                     extentMode, adjustSide, balanceMode, progressWnd, progressSpan);
  return composed != kStitchOk ? composed : result;
}
