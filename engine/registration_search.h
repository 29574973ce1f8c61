// The coarse-to-fine search of FindOverlap, written once over a "backend" that
// supplies the images of each level and the window search on them. The fast
// path (single-channel planes, integer kernels) and the plain reference used
// in tests share this control flow and differ only in their backends.
//
// A backend provides:
//   struct Level;                                   // the two images of one level
//   ImageSizes FullSizes() const;
//   ImageSizes Sizes(const Level&) const;
//   bool Reduce(int divisor, Level* level);         // both images / divisor;
//                                                   // false: no copy made
//   int Correlate(const Level&, const MatchParams&, const SearchWindow&, int* x, int* y);
//   int CorrelateFull(const MatchParams&, const SearchWindow&, int* x, int* y);
// and, when it can tell how good its last full-resolution match was,
//   double LastScore() const;
#pragma once

#include <algorithm>
#include <limits>

#include "engine/progress.h"
#include "engine/registration.h"

namespace registration_detail {

struct ImageSizes {
  int wA = 0;
  int hA = 0;
  int wB = 0;
  int hB = 0;
};

// The positions B may take: xMin..xMax keeps the overlap between
// minOverlapPct and maxOverlapPct of the narrower width, yMin..yMax keeps at
// least (100 - maxShiftPct) % of the smaller height overlapping.
struct AdmissibleRange {
  int xMin = 0;
  int xMax = 0;
  int yMin = 0;
  int yMax = 0;
};

inline AdmissibleRange ComputeAdmissibleRange(const ImageSizes& s, const MatchParams& p) {
  const int minW = std::min(s.wA, s.wB);
  const int minH = std::min(s.hA, s.hB);
  AdmissibleRange range;
  range.xMin = s.wA - (p.maxOverlapPct * minW) / 100;
  range.xMax = s.wA - (p.minOverlapPct * minW) / 100;
  const int margin = ((100 - p.maxShiftPct) * minH) / 100;
  range.yMin = margin - s.hB;
  range.yMax = s.hA - margin;
  return range;
}

// The narrower image decides the pyramid: B when wA >= wB. A square counts as
// portrait.
struct Narrower {
  int width = 0;
  int height = 0;
  bool landscape = false;
  bool isB = true;
};

inline Narrower NarrowerImage(const ImageSizes& s) {
  Narrower n;
  n.isB = s.wA >= s.wB;
  n.width = n.isB ? s.wB : s.wA;
  n.height = n.isB ? s.hB : s.hA;
  n.landscape = n.width > n.height;
  return n;
}

// The smallest factor that brings the narrower image within coarseLong x
// coarseShort (long side x short side).
inline int CoarseFactor(const Narrower& n, const MatchParams& p) {
  const int longSide = n.landscape ? n.width : n.height;
  const int shortSide = n.landscape ? n.height : n.width;
  // Past this factor both sides are 0; a further step cannot change anything,
  // which also ends the loop for limits below zero.
  const int last = std::max(longSide, shortSide) + 1;
  int d = 1;
  while (d < last && (longSide / d > p.coarseLong || shortSide / d > p.coarseShort)) ++d;
  return d;
}

// The factor F above the first refinement level: multiplied by levelFactor
// while the narrower image divided by F still reaches the bounds
// coarseLong x levelScale by coarseShort x levelScale.
inline int FirstRefinementFactor(const Narrower& n, const MatchParams& p) {
  if (p.levelFactor < 2) return 1;
  const long long longBound = static_cast<long long>(p.coarseLong) * p.levelScale;
  const long long shortBound = static_cast<long long>(p.coarseShort) * p.levelScale;
  const int longSide = n.landscape ? n.width : n.height;
  const int shortSide = n.landscape ? n.height : n.width;
  const int last = std::max(longSide, shortSide);
  long long F = 1;
  while (F <= last && (longSide / F >= longBound || shortSide / F >= shortBound)) {
    F *= p.levelFactor;
  }
  return static_cast<int>(std::min<long long>(F, 1 << 30));
}

inline int ClampToInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -(1LL << 31), (1LL << 31) - 1));
}

// The window of radius r (total span) around (X, Y), cut to the range.
inline SearchWindow WindowAround(int X, int Y, long long rx, long long ry,
                                 const AdmissibleRange& range) {
  SearchWindow w;
  w.left = ClampToInt(std::max<long long>((2LL * X - rx) / 2, range.xMin));
  w.right = ClampToInt(std::min<long long>((2LL * X + rx) / 2, range.xMax));
  w.top = ClampToInt(std::max<long long>((2LL * Y - ry) / 2, range.yMin));
  w.bottom = ClampToInt(std::min<long long>((2LL * Y + ry) / 2, range.yMax));
  return w;
}

inline AdmissibleRange ScaleRange(const AdmissibleRange& r, int f) {
  return AdmissibleRange{r.xMin / f, r.xMax / f, r.yMin / f, r.yMax / f};
}

inline bool EndsSearch(int code) {
  return code == kStitchMissingImage || code == kStitchOutOfMemory;
}

template <class Backend>
int CoarseSearchWith(Backend& backend, const MatchParams& p, int* x, int* y, int radiusX,
                     int radiusY, int* factor) {
  const Narrower narrower = NarrowerImage(backend.FullSizes());
  const int d = CoarseFactor(narrower, p);
  *factor = d;

  typename Backend::Level level;
  if (!backend.Reduce(d, &level)) return kStitchNoReducedCopy;
  const ImageSizes reduced = backend.Sizes(level);
  const AdmissibleRange range = ComputeAdmissibleRange(reduced, p);
  const int reducedHeight = narrower.isB ? reduced.hB : reduced.hA;

  int X = *x / d;
  int Y = *y / d;
  SearchWindow window;
  if (radiusX != 0 || radiusY != 0) {
    window = WindowAround(X, Y, radiusX / d, radiusY / d, range);
  } else {
    // Every admissible overlap width, and a vertical span of coarseShiftPct of
    // the height centred on the estimate (on 0 for the full search).
    const int span = (p.coarseShiftPct * reducedHeight) / 100;
    window = WindowAround(X, Y, 0, span, range);
    window.left = range.xMin;
    window.right = range.xMax;
  }
  const int code = backend.Correlate(level, p, window, &X, &Y);
  *x = X * d;
  *y = Y * d;
  return code;
}

// correlation (when given, and when the backend tells it) receives the best
// score of the final search, NaN when the search ended before it.
template <class Backend>
int FindOverlapWith(Backend& backend, const MatchParams& p, int* x, int* y, int radiusX,
                    int radiusY, HWND progressWnd, double* correlation = nullptr) {
  if (correlation != nullptr) *correlation = std::numeric_limits<double>::quiet_NaN();
  const ImageSizes full = backend.FullSizes();
  const AdmissibleRange range = ComputeAdmissibleRange(full, p);
  int code = kStitchOk;

  int d = 1;
  int result = CoarseSearchWith(backend, p, x, y, radiusX, radiusY, &d);
  if (EndsSearch(result)) return result;
  if (result != kStitchOk) code = result;
  if (result == kStitchNoReducedCopy) {
    *x = 0;
    *y = 0;
    d = 1;
  }

  const int F = FirstRefinementFactor(NarrowerImage(full), p);
  long long R = static_cast<long long>(p.refineRange) * d;
  if (F > 1) {
    for (int f = F / p.levelFactor; f > 1; f /= p.levelFactor) {
      // The user may cancel between levels; the search then finishes at full
      // resolution around the current estimate.
      if (ProgressCancelled(progressWnd)) break;

      typename Backend::Level level;
      if (!backend.Reduce(f, &level)) return kStitchNoReducedCopy;
      int X = *x / f;
      int Y = *y / f;
      const long long r = R / f;
      const SearchWindow window = WindowAround(X, Y, r, r, ScaleRange(range, f));
      result = backend.Correlate(level, p, window, &X, &Y);
      if (EndsSearch(result)) return result;
      if (result != kStitchOk) code = result;
      *x = X * f;
      *y = Y * f;
      R = static_cast<long long>(p.refineRange) * f;
    }
  }

  const SearchWindow window = WindowAround(*x, *y, R, R, range);
  result = backend.CorrelateFull(p, window, x, y);
  if constexpr (requires { backend.LastScore(); }) {
    if (correlation != nullptr) *correlation = backend.LastScore();
  }
  if (EndsSearch(result)) return result;
  if (result != kStitchOk) code = result;
  return code;
}

// The correlation coefficient of two overlap rectangles from their means, the
// means of their squares and the mean of their products; 0 when either
// rectangle is flat or empty (a standard deviation of 0 or NaN).
inline double CorrelationScore(double mA, double mB, double qA, double qB, double mAB) {
  const double sdA = __builtin_sqrt(qA - mA * mA);
  const double sdB = __builtin_sqrt(qB - mB * mB);
  if (sdA == 0 || sdB == 0 || sdA != sdA || sdB != sdB) return 0;
  return (mAB - mA * mB) / (sdA * sdB);
}

// The rows of A's and B's bands that face each other at vertical offset cy
// (A's image row = B's image row + cy); count may come out zero or negative,
// in which case no rows face each other.
struct FacingRows {
  int a0 = 0;
  int b0 = 0;
  int count = 0;
};

inline FacingRows FacingRowsAt(int cy, int nA, int nB) {
  if (cy < 0) return FacingRows{0, -cy, std::min(nB + cy, nA)};
  return FacingRows{cy, 0, std::min(nA - cy, nB)};
}

// The band of an image: its rows that take part in the comparison, the middle
// maxShiftPct of the smaller height.
struct Bands {
  int nA = 0;
  int nB = 0;
  int rowA0 = 0;
  int rowB0 = 0;
};

inline Bands ComputeBands(int hA, int hB, const MatchParams& p) {
  const int minH = std::min(hA, hB);
  // A maxShiftPct outside 0..100 would put the band outside the image.
  const int margin = std::clamp(((100 - p.maxShiftPct) * minH) / 100, 0, minH);
  Bands b;
  b.nA = hA - margin;
  b.nB = hB - margin;
  b.rowA0 = (hA - b.nA) / 2;
  b.rowB0 = (hB - b.nB) / 2;
  return b;
}

// The column positions of one window search that stay inside both images
// (the overlap from 0 columns up to B's full width). Windows of FindOverlap
// always lie inside; this only protects direct callers.
inline bool ColumnInside(int cx, int wA, int wB) { return cx <= wA && cx >= std::max(0, wA - wB); }

inline int BorderCode(const SearchWindow& w, int x, int y) {
  const bool border = x == w.left || x == w.right || y == w.top || y == w.bottom;
  return border ? kStitchBorderWarning : kStitchOk;
}

// Number of samples taken from length items at step: ceil(length / step).
inline long long SampleCount(int length, int step) {
  return length <= 0 ? 0 : (static_cast<long long>(length) + step - 1) / step;
}

}  // namespace registration_detail
