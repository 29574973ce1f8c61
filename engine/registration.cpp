// The fast registration path. The search runs on single-channel copies of
// the green bytes ("planes"): one extraction of each full-resolution image,
// pyramid levels reduced from those planes, and integer kernels for the row
// statistics and the products. Every sum involved is an integer that a double
// holds exactly, so the means, and with them every score and every position,
// are bit for bit those of the plain computation over the RGB images.
#include "engine/registration.h"

#include <cstring>
#include <limits>
#include <utility>

#include "engine/box_reduce.h"
#include "engine/kernels.h"
#include "engine/memory.h"
#include "engine/registration_search.h"
#include "engine/worker_pool.h"
#include "platform/exception.h"

using namespace registration_detail;

namespace {

constexpr int kGreen = 1;

// Fewest rows worth handing to another worker when extracting a plane.
constexpr int kExtractGrainRows = 64;

// One channel of an image, one byte per pixel, rows without padding.
struct Plane {
  int width = 0;
  int height = 0;
  FreePtr<unsigned char> data;

  const unsigned char* Row(int y) const { return data.get() + static_cast<long long>(y) * width; }
};

// The green plane of an image, or an empty plane when memory is short.
Plane ExtractGreen(const RgbImage& image) {
  Plane plane;
  std::size_t bytes = 0;
  if (!ImageBytes(image.width, image.height, 1, &bytes)) return plane;
  plane.data.reset(static_cast<unsigned char*>(EngineMalloc(EngineBuffer::Plane, bytes)));
  if (!plane.data) return plane;
  plane.width = image.width;
  plane.height = image.height;
  // Rows in contiguous runs, split over the workers.
  const long long width = image.width;
  ParallelFor(0, image.height, kExtractGrainRows, [&](long long first, long long end) {
    ExtractChannel(plane.data.get() + first * width, image.pixels + first * width * 3,
                   (end - first) * width, kGreen);
  });
  return plane;
}

// A plane reduced like ReduceImage reduces the green byte of the image.
// false when ReduceImage would give no copy; throws CMemoryException when it
// would run out of memory.
bool ReducePlane(const Plane& source, int newWidth, int newHeight, int method, Plane* reduced) {
  if (method != 3 || newWidth <= 0 || newHeight <= 0) return false;
  std::size_t bytes = 0;
  if (!ImageBytes(newWidth, newHeight, 1, &bytes)) AfxThrowMemoryException();
  FreePtr<unsigned char> data(
      static_cast<unsigned char*>(EngineMalloc(EngineBuffer::ReducedCopy, bytes)));
  if (!data) AfxThrowMemoryException();
  if (!BoxReduce(source.data.get(), source.width, source.height, 1, newWidth, newHeight,
                 data.get())) {
    AfxThrowMemoryException();
  }
  reduced->width = newWidth;
  reduced->height = newHeight;
  reduced->data = std::move(data);
  return true;
}

// The per-row sums of one window search, in integers.
struct RowStatistics {
  FreePtr<std::uint64_t> sumA, sqA, sumB, sqB;

  bool Allocate(int nA, int nB) {
    auto take = [](int n) {
      const std::size_t count = static_cast<std::size_t>(n > 0 ? n : 1);
      return static_cast<std::uint64_t*>(
          EngineMalloc(EngineBuffer::RowStatistics, count * sizeof(std::uint64_t)));
    };
    sumA.reset(take(nA));
    sqA.reset(take(nA));
    sumB.reset(take(nB));
    sqB.reset(take(nB));
    return sumA && sqA && sumB && sqB;
  }
};

void RowSums(const unsigned char* row, int count, int step, std::uint64_t* sum, std::uint64_t* sq) {
  std::uint64_t s = 0;
  std::uint64_t q = 0;
  for (int c = 0; c < count; c += step) {
    const std::uint32_t v = row[c];
    s += v;
    q += v * v;
  }
  *sum = s;
  *sq = q;
}

void AddColumn(const Plane& plane, int firstRow, int rows, int column, std::uint64_t* sum,
               std::uint64_t* sq) {
  const unsigned char* p = plane.Row(firstRow) + column;
  for (int k = 0; k < rows; ++k, p += plane.width) {
    const std::uint32_t v = *p;
    sum[k] += v;
    sq[k] += v * v;
  }
}

std::uint64_t SumSampled(const std::uint64_t* values, int count, int step) {
  std::uint64_t s = 0;
  for (int k = 0; k < count; k += step) s += values[k];
  return s;
}

std::uint64_t Products(const unsigned char* a, const unsigned char* b, int columns, int step) {
  if (step == 1) return DotBytes(a, b, columns);
  std::uint64_t s = 0;
  for (int c = 0; c < columns; c += step) s += static_cast<std::uint32_t>(a[c]) * b[c];
  return s;
}

// The window search works through its column positions in chunks. For every
// position of a chunk it first updates the row sums and keeps the four sums
// of each candidate (in the order the positions are scanned, so that the row
// sums are updated one column at a time); then it adds up the products of all
// candidates of the chunk in one pass over the rows, in which each row of A
// meets the few rows of B it faces while all of them are in cache; last it
// scores the candidates in scan order and keeps the best. Scores and choices
// are those of scanning candidate by candidate.
constexpr long long kChunkCandidates = 4096;

// Fewest rows whose sums are worth handing to another worker.
constexpr int kRowSumsGrain = 64;

struct CandidateSums {
  std::uint64_t sumA, sqA, sumB, sqB, products;
};

class WindowSearch {
 public:
  WindowSearch(const Plane& A, const Plane& B, const MatchParams& p, const SearchWindow& window)
      : m_a(A), m_b(B), m_window(window), m_sx(std::max(1, p.stepX)), m_sy(std::max(1, p.stepY)),
        m_bands(ComputeBands(A.height, B.height, p)) {
    // Candidate rows that face at least one row: -nB < cy < nA. They are the
    // row steps kLo..kHi counted from the window's top.
    const long long top = window.top;
    const long long bottom = window.bottom;
    const long long firstInside = std::max<long long>(top, 1LL - m_bands.nB);
    const long long lastInside = std::min<long long>(bottom, m_bands.nA - 1LL);
    m_kLo = firstInside <= top ? 0 : (firstInside - top + m_sy - 1) / m_sy;
    m_kHi = lastInside < top ? -1 : (lastInside - top) / m_sy;
    m_rowsPerColumn = std::max<long long>(0, m_kHi - m_kLo + 1);
    m_chunkColumns = static_cast<int>(
        std::max<long long>(1, kChunkCandidates / std::max<long long>(1, m_rowsPerColumn)));
  }

  // The best score found by the last Run (0 before one has scored a
  // candidate).
  double Best() const { return m_best; }

  int Run(int* x, int* y) {
    if (!m_stats.Allocate(m_bands.nA, m_bands.nB)) return kStitchOutOfMemory;
    const std::size_t cells =
        static_cast<std::size_t>(m_chunkColumns) * static_cast<std::size_t>(std::max<long long>(1, m_rowsPerColumn));
    m_sums.reset(static_cast<CandidateSums*>(
        EngineMalloc(EngineBuffer::RowStatistics, cells * sizeof(CandidateSums))));
    m_columns.reset(static_cast<int*>(
        EngineMalloc(EngineBuffer::RowStatistics, static_cast<std::size_t>(m_chunkColumns) * sizeof(int))));
    if (!m_sums || !m_columns) return kStitchOutOfMemory;

    m_x = x;
    m_y = y;
    *x = m_window.right;
    *y = m_window.top;
    bool sumsReady = false;
    for (long long cxWide = m_window.right; cxWide >= m_window.left; cxWide -= m_sx) {
      const int cx = static_cast<int>(cxWide);
      PumpAllMessages();
      if (!ColumnInside(cx, m_a.width, m_b.width)) {
        if (sumsReady) break;  // the columns left of here are outside as well
        continue;
      }
      UpdateRowSums(cx, !sumsReady);
      sumsReady = true;
      KeepRowSums(cx);
      if (m_chunkFill == m_chunkColumns) FinishChunk();
    }
    FinishChunk();
    return BorderCode(m_window, *x, *y);
  }

 private:
  int OverlapWidth(int cx) const { return m_a.width - cx; }

  void UpdateRowSums(int cx, bool first) {
    const int ow = OverlapWidth(cx);
    if (first) {
      // Every row's sums stand alone: split over the workers.
      ParallelFor(0, m_bands.nA, kRowSumsGrain, [&](long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
          RowSums(m_a.Row(m_bands.rowA0 + static_cast<int>(i)) + cx, ow, m_sx,
                  &m_stats.sumA.get()[i], &m_stats.sqA.get()[i]);
        }
      });
      ParallelFor(0, m_bands.nB, kRowSumsGrain, [&](long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
          RowSums(m_b.Row(m_bands.rowB0 + static_cast<int>(i)), ow, m_sx, &m_stats.sumB.get()[i],
                  &m_stats.sqB.get()[i]);
        }
      });
      return;
    }
    const long long nc = SampleCount(ow, m_sx);
    AddColumn(m_a, m_bands.rowA0, m_bands.nA, cx, m_stats.sumA.get(), m_stats.sqA.get());
    AddColumn(m_b, m_bands.rowB0, m_bands.nB, static_cast<int>(m_sx * (nc - 1)), m_stats.sumB.get(),
              m_stats.sqB.get());
  }

  int RowOfStep(long long k) const { return static_cast<int>(m_window.top + k * m_sy); }

  void KeepRowSums(int cx) {
    CandidateSums* cell = m_sums.get() + static_cast<long long>(m_chunkFill) * m_rowsPerColumn;
    for (long long k = m_kLo; k <= m_kHi; ++k, ++cell) {
      const FacingRows rows = FacingRowsAt(RowOfStep(k), m_bands.nA, m_bands.nB);
      cell->sumA = SumSampled(m_stats.sumA.get() + rows.a0, rows.count, m_sy);
      cell->sqA = SumSampled(m_stats.sqA.get() + rows.a0, rows.count, m_sy);
      cell->sumB = SumSampled(m_stats.sumB.get() + rows.b0, rows.count, m_sy);
      cell->sqB = SumSampled(m_stats.sqB.get() + rows.b0, rows.count, m_sy);
      cell->products = 0;
    }
    m_columns.get()[m_chunkFill++] = cx;
  }

  // Adds the products of every candidate of the chunk, row of A by row of A.
  void AddProducts() {
    // Each candidate column's sums are exact integers of their own, so the
    // columns of a chunk are split over the workers.
    ParallelFor(0, m_chunkFill, 1, [this](long long first, long long end) {
      AddProducts(static_cast<int>(first), static_cast<int>(end));
    });
  }

  // The products of the chunk's candidate columns [first, end).
  void AddProducts(int first, int end) const {
    const int* columns = m_columns.get();
    for (int pa = 0; pa < m_bands.nA; ++pa) {
      const unsigned char* rowA = m_a.Row(m_bands.rowA0 + pa);
      for (long long k = m_kLo; k <= m_kHi; ++k) {
        const int cy = RowOfStep(k);
        const int pb = pa - cy;  // B's band row facing A's band row pa
        if (pb < 0 || pb >= m_bands.nB) continue;
        if ((pa - std::max(cy, 0)) % m_sy != 0) continue;  // rows sampled every stepY
        const unsigned char* rowB = m_b.Row(m_bands.rowB0 + pb);
        CandidateSums* cell = m_sums.get() + (k - m_kLo) + first * m_rowsPerColumn;
        for (int n = first; n < end; ++n, cell += m_rowsPerColumn) {
          const int cx = columns[n];
          cell->products += Products(rowA + cx, rowB, OverlapWidth(cx), m_sx);
        }
      }
    }
  }

  void FinishChunk() {
    if (m_chunkFill == 0) return;
    AddProducts();
    for (int n = 0; n < m_chunkFill; ++n) {
      const int cx = m_columns.get()[n];
      const long long nc = SampleCount(OverlapWidth(cx), m_sx);
      const CandidateSums* column = m_sums.get() + static_cast<long long>(n) * m_rowsPerColumn;
      long long k = 0;
      for (long long cyWide = m_window.top; cyWide <= m_window.bottom; cyWide += m_sy, ++k) {
        double score = 0;
        if (k >= m_kLo && k <= m_kHi && nc > 0) {
          const FacingRows rows = FacingRowsAt(static_cast<int>(cyWide), m_bands.nA, m_bands.nB);
          const CandidateSums& c = column[k - m_kLo];
          const double samples = static_cast<double>(SampleCount(rows.count, m_sy) * nc);
          score = CorrelationScore(static_cast<double>(c.sumA) / samples,
                                   static_cast<double>(c.sumB) / samples,
                                   static_cast<double>(c.sqA) / samples,
                                   static_cast<double>(c.sqB) / samples,
                                   static_cast<double>(c.products) / samples);
        }
        if (m_first || score > m_best) {
          m_first = false;
          m_best = score;
          *m_x = cx;
          *m_y = static_cast<int>(cyWide);
        }
      }
    }
    m_chunkFill = 0;
  }

  const Plane& m_a;
  const Plane& m_b;
  const SearchWindow m_window;
  const int m_sx;
  const int m_sy;
  const Bands m_bands;
  long long m_kLo = 0;
  long long m_kHi = -1;
  long long m_rowsPerColumn = 0;
  int m_chunkColumns = 1;

  RowStatistics m_stats;
  FreePtr<CandidateSums> m_sums;
  FreePtr<int> m_columns;
  int m_chunkFill = 0;

  int* m_x = nullptr;
  int* m_y = nullptr;
  double m_best = 0;
  bool m_first = true;
};

// One window search; *best (when given) receives the best score of a search
// that ran, NaN otherwise.
int CorrelatePlanes(int method, const Plane& A, const Plane& B, const MatchParams& p,
                    const SearchWindow& window, int* x, int* y, double* best = nullptr) {
  if (best != nullptr) *best = std::numeric_limits<double>::quiet_NaN();
  if (method != 3) return kStitchUnsupportedMethod;
  WindowSearch search(A, B, p, window);
  const int code = search.Run(x, y);
  if (best != nullptr && code != kStitchOutOfMemory) *best = search.Best();
  return code;
}

// Box sums of a plane over 2 x 2, 4 x 4, ... blocks, each level made from the
// one below. When the plane's sides are multiples of a power-of-two divisor f,
// ReduceImage's boxes for the reduction by f are exactly these f x f blocks,
// and their areas powers of two, so a reduced copy is its level shifted right:
// the same bytes as a box reduction, without reading the full plane again.
class SumPyramid {
 public:
  static constexpr int kMaxDivisor = 16;  // 16 x 16 x 255 still fits 16 bits

  explicit SumPyramid(const Plane& full) : m_full(full) {}

  // True when the reduction by divisor can come from this pyramid.
  bool Covers(int divisor) const {
    return divisor >= 2 && divisor <= kMaxDivisor && (divisor & (divisor - 1)) == 0 &&
           m_full.width % divisor == 0 && m_full.height % divisor == 0;
  }

  // The reduction by a covered divisor. Throws CMemoryException when a level
  // cannot be allocated.
  void Reduce(int divisor, Plane* reduced) {
    const int level = __builtin_ctz(static_cast<unsigned>(divisor));
    Build(level);
    const int w = m_full.width / divisor;
    const int h = m_full.height / divisor;
    std::size_t bytes = 0;
    if (!ImageBytes(w, h, 1, &bytes)) AfxThrowMemoryException();
    FreePtr<unsigned char> data(static_cast<unsigned char*>(EngineMalloc(EngineBuffer::ReducedCopy, bytes)));
    if (!data) AfxThrowMemoryException();
    const std::uint16_t* sums = m_levels[level - 1].get();
    for (int y = 0; y < h; ++y) {
      ShiftSums(data.get() + static_cast<long long>(y) * w, sums + static_cast<long long>(y) * w,
                2 * level, w);
    }
    reduced->width = w;
    reduced->height = h;
    reduced->data = std::move(data);
  }

 private:
  // Makes levels 1 .. level (divisors 2 .. 2^level) that do not exist yet.
  void Build(int level) {
    for (int l = 1; l <= level; ++l) {
      if (m_levels[l - 1]) continue;
      const int w = m_full.width >> l;
      const int h = m_full.height >> l;
      std::size_t bytes = 0;
      if (!ImageBytes(w, h, sizeof(std::uint16_t), &bytes)) AfxThrowMemoryException();
      FreePtr<std::uint16_t> sums(static_cast<std::uint16_t*>(EngineMalloc(EngineBuffer::ReducedCopy, bytes)));
      if (!sums) AfxThrowMemoryException();
      for (int y = 0; y < h; ++y) {
        std::uint16_t* out = sums.get() + static_cast<long long>(y) * w;
        if (l == 1) {
          SumPairsOfRows(out, m_full.Row(2 * y), m_full.Row(2 * y + 1), w);
        } else {
          const std::uint16_t* below = m_levels[l - 2].get();
          const long long belowWidth = 2LL * w;
          SumPairsOfRows(out, below + 2 * y * belowWidth, below + (2 * y + 1) * belowWidth, w);
        }
      }
      m_levels[l - 1] = std::move(sums);
    }
  }

  const Plane& m_full;
  FreePtr<std::uint16_t> m_levels[4];  // divisors 2, 4, 8, 16
};

// The fast backend of the shared coarse-to-fine search.
class PlaneBackend {
 public:
  struct Level {
    Plane a;
    Plane b;
  };

  PlaneBackend(const RgbImage& A, const RgbImage& B, int reduceMethod)
      : m_a(ExtractGreen(A)), m_b(ExtractGreen(B)), m_reduceMethod(reduceMethod),
        m_pyramidA(m_a), m_pyramidB(m_b) {}

  bool Ready() const { return m_a.data && m_b.data; }

  ImageSizes FullSizes() const { return ImageSizes{m_a.width, m_a.height, m_b.width, m_b.height}; }
  ImageSizes Sizes(const Level& level) const {
    return ImageSizes{level.a.width, level.a.height, level.b.width, level.b.height};
  }

  bool Reduce(int divisor, Level* level) {
    return ReduceOne(m_a, m_pyramidA, divisor, &level->a) &&
           ReduceOne(m_b, m_pyramidB, divisor, &level->b);
  }

  int Correlate(const Level& level, const MatchParams& p, const SearchWindow& w, int* x, int* y) {
    return CorrelatePlanes(p.matchMethod, level.a, level.b, p, w, x, y);
  }

  int CorrelateFull(const MatchParams& p, const SearchWindow& w, int* x, int* y) {
    return CorrelatePlanes(p.matchMethod, m_a, m_b, p, w, x, y, &m_lastScore);
  }

  // The best score of the last full-resolution search.
  double LastScore() const { return m_lastScore; }

 private:
  bool ReduceOne(const Plane& full, SumPyramid& pyramid, int divisor, Plane* reduced) {
    if (m_reduceMethod == 3 && pyramid.Covers(divisor)) {
      pyramid.Reduce(divisor, reduced);
      return true;
    }
    return ReducePlane(full, full.width / divisor, full.height / divisor, m_reduceMethod, reduced);
  }

  Plane m_a;
  Plane m_b;
  int m_reduceMethod;
  SumPyramid m_pyramidA;
  SumPyramid m_pyramidB;
  double m_lastScore = std::numeric_limits<double>::quiet_NaN();
};

bool HasPixels(const RgbImage* image) { return image != nullptr && image->pixels != nullptr; }

}  // namespace

int FindOverlap(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x, int* y,
                int radiusX, int radiusY, HWND progressWnd) {
  return FindOverlapScored(A, B, params, x, y, radiusX, radiusY, progressWnd, nullptr);
}

int FindOverlapScored(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x,
                      int* y, int radiusX, int radiusY, HWND progressWnd, double* correlation) {
  if (correlation != nullptr) *correlation = std::numeric_limits<double>::quiet_NaN();
  if (!HasPixels(A) || !HasPixels(B) || params == nullptr || x == nullptr || y == nullptr) {
    return kStitchMissingImage;
  }
  PlaneBackend backend(*A, *B, params->reduceMethod);
  if (!backend.Ready()) return kStitchOutOfMemory;
  return FindOverlapWith(backend, *params, x, y, radiusX, radiusY, progressWnd, correlation);
}

int CoarseOverlapSearch(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x,
                        int* y, int radiusX, int radiusY, int* factor) {
  if (!HasPixels(A) || !HasPixels(B) || params == nullptr || x == nullptr || y == nullptr ||
      factor == nullptr) {
    return kStitchMissingImage;
  }
  PlaneBackend backend(*A, *B, params->reduceMethod);
  if (!backend.Ready()) return kStitchOutOfMemory;
  return CoarseSearchWith(backend, *params, x, y, radiusX, radiusY, factor);
}

int CorrelateWindow(int method, const RgbImage* A, const RgbImage* B, const MatchParams* params,
                    const SearchWindow& window, int* x, int* y) {
  if (!HasPixels(A) || !HasPixels(B) || params == nullptr || x == nullptr || y == nullptr) {
    return kStitchMissingImage;
  }
  if (method != 3) return kStitchUnsupportedMethod;
  const Plane a = ExtractGreen(*A);
  const Plane b = ExtractGreen(*B);
  if (!a.data || !b.data) return kStitchOutOfMemory;
  return CorrelatePlanes(method, a, b, *params, window, x, y);
}

unsigned char* ReduceImage(int newWidth, int newHeight, const unsigned char* pixels, int width,
                           int height, int method) {
  if (method != 3 || pixels == nullptr) return nullptr;
  if (newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0) return nullptr;
  std::size_t bytes = 0;
  if (!ImageBytes(newWidth, newHeight, kBytesPerPixel, &bytes)) AfxThrowMemoryException();
  FreePtr<unsigned char> target(
      static_cast<unsigned char*>(EngineMalloc(EngineBuffer::ReducedCopy, bytes)));
  if (!target) AfxThrowMemoryException();
  if (!BoxReduce(pixels, width, height, kBytesPerPixel, newWidth, newHeight, target.get())) {
    AfxThrowMemoryException();
  }
  return target.release();
}
