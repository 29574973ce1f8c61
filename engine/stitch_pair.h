// Stitch parameters, placements and the pair stitch.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/image.h"
#include "platform/types.h"

// Result codes of the engine's image functions. 0 is success; -101 is a
// success with a warning; every other negative value is a failure.
constexpr int kStitchOk = 0;
constexpr int kStitchMissingImage = -1;       // an image is missing or has no pixels
constexpr int kStitchOutOfMemory = -4;        // memory exhausted
constexpr int kStitchOverlapTooWide = -7;     // overlap not narrower than both images
constexpr int kStitchUnsupportedMethod = -100;  // matchMethod is not 3
constexpr int kStitchBorderWarning = -101;    // best match on a search window's border
constexpr int kStitchNoReducedCopy = -102;    // a reduced copy could not be made
constexpr int kStitchUnsupportedMode = -103;  // pair or extent mode out of range

// The tuning values of one pair stitch, 28 signed 32-bit integers in this
// order. InitMatchParams writes the defaults; nothing in the engine changes
// them afterwards.
struct MatchParams {
  std::int32_t matchMethod;     // 3: normalised cross-correlation of green
  std::int32_t reduceMethod;    // 3: box average
  std::int32_t minOverlapPct;   // smallest overlap, % of the narrower width
  std::int32_t maxOverlapPct;   // largest overlap, % of the narrower width
  std::int32_t coarseShiftPct;  // vertical span of the coarse search, % of height
  std::int32_t maxShiftPct;     // largest vertical displacement, % of the smaller height
  std::int32_t stepX;
  std::int32_t stepY;
  std::int32_t coarseLong;      // coarse level: longest long side
  std::int32_t coarseShort;     // coarse level: longest short side
  std::int32_t levelScale;      // picks the first refinement level
  std::int32_t levelFactor;     // reduction between refinement levels
  std::int32_t refineRange;     // refinement radius, pixels of the coarser level
  std::int32_t hintRangeXPct;   // x radius around a hint, % of the narrower width
  std::int32_t hintRangeYPct;   // y radius around a hint, % of the smaller height
  std::int32_t reserved15;
  std::int32_t reserved16;
  std::int32_t reserved17;
  std::int32_t reserved18;
  std::int32_t reserved19;
  std::int32_t reserved20;
  std::int32_t reserved21;
  std::int32_t reserved22;
  std::int32_t reserved23;
  std::int32_t reserved24;
  std::int32_t blendPct;        // blend band, % of the overlap width
  std::int32_t reserved26;
  std::int32_t reserved27;
};
static_assert(sizeof(MatchParams) == 28 * sizeof(std::int32_t));

// Writes the defaults; false (and nothing written) for a null pointer.
bool InitMatchParams(MatchParams* params);

// Where the right image of a pair lies in the left one's frame: the point
// (ax, ay) of the left image is the point (bx, by) of the right one, so the
// right image's top-left pixel is at column ax - bx, row ay - by.
struct StitchPlacement {
  std::int32_t ax = 0;
  std::int32_t ay = 0;
  std::int32_t bx = 0;
  std::int32_t by = 0;
  double bxf = 0;
  double byf = 0;
  double angle = 0;  // rotation in degrees; always 0 in this system
};

// PairMode: what StitchPair does.
constexpr int kPairSearch = 0;        // full search, then compose
constexpr int kPairHinted = 1;        // search around the placement's hint, then compose
constexpr int kPairPlaced = 2;        // compose at the placement as given
constexpr int kPairSearchOnly = 10;   // full search, no output
constexpr int kPairHintedOnly = 11;   // hinted search, no output

// extentMode: which rows the output covers.
constexpr int kExtentUnion = 1;
constexpr int kExtentIntersection = 2;
constexpr int kExtentLeftRows = 3;

// adjustSide: which images the brightness balance changes.
constexpr int kAdjustBoth = 0;
constexpr int kAdjustRight = 1;
constexpr int kAdjustLeft = 2;

// balanceMode: 0-2 balance on that channel and apply to all three, 3 each
// channel separately, 4 and above no balancing.
constexpr int kBalancePerChannel = 3;
constexpr int kBalanceOff = 4;

// Joins left and the right image that overlaps it on the right into out (a
// zeroed record whose pixels the caller owns afterwards, also after a failure
// once a buffer was attached). Returns one of the result codes above: 0,
// -101, -1, -4, -7 or -103. The images are only read. No exception leaves it:
// the search's out-of-memory exception (a reduced copy) is reported as -4.
int StitchPair(RgbImage* out, const RgbImage* left, const RgbImage* right,
               StitchPlacement* placement, const MatchParams* params, int pairMode,
               int extentMode, int adjustSide, int balanceMode, HWND progressWnd,
               int progressSpan);

// What the search of a pair stitch found, for diagnostics: B's position in
// A's frame as registration chose it, and the best correlation of its
// full-resolution search (NaN when that search did not run, also in mode 2,
// which does not search).
struct PairMatch {
  int x = 0;
  int y = 0;
  double correlation = std::numeric_limits<double>::quiet_NaN();
};

// StitchPair that also fills match (when not null). Its decisions and
// results are StitchPair's.
int StitchPair(RgbImage* out, const RgbImage* left, const RgbImage* right,
               StitchPlacement* placement, const MatchParams* params, int pairMode,
               int extentMode, int adjustSide, int balanceMode, HWND progressWnd,
               int progressSpan, PairMatch* match);
