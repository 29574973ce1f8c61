// The fast compositor. Each output row is split into its three spans once
// (A alone, the band, B alone): the spans of one image are block copies from
// the source row (or, with balancing, table lookups straight from it), and
// only the band does floating-point work, with weights expanded per byte once
// per composition. The output buffer may be one a stitch kept from an earlier
// image, so every byte of it is written, black included. The bytes are those
// of the plain row-by-row compositor (compositing_reference.h).
#include "engine/compositing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/balance.h"
#include "engine/blend_kernels.h"
#include "engine/memory.h"
#include "engine/progress.h"
#include "engine/stage_clock.h"
#include "engine/worker_pool.h"

namespace {

bool HasPixels(const RgbImage* image) { return image != nullptr && image->pixels != nullptr; }

// Where each span of an output row comes from.
struct Layout {
  long long top = 0;  // first output row, in A's row numbers
  int width = 0;      // W
  int height = 0;     // H
  int aColumns = 0;   // output columns [0, aColumns) from A's columns of the same number
  int band = 0;       // band columns [aColumns, aColumns + band); A's same columns, B's from s
  int bandFromB = 0;  // B's column under the band's first column (s)
  int bStart = 0;     // output columns [bStart, width) from B ...
  int bFrom = 0;      // ... starting at B's column bFrom
};

// Plans the spans; -103 for an unknown extent, -4 for an output too large to
// describe.
int PlanLayout(const RgbImage& A, const RgbImage& B, int dy, int ov, int band, int extentMode,
               Layout* layout) {
  const long long hA = A.height;
  const long long hB = B.height;
  long long top = 0;
  long long bottom = 0;
  switch (extentMode) {
    case kExtentUnion:
      top = std::min<long long>(0, dy);
      bottom = std::max<long long>(hA, dy + hB);
      break;
    case kExtentIntersection:
      top = std::max<long long>(0, dy);
      bottom = std::min<long long>(hA, dy + hB);
      break;
    case kExtentLeftRows:
      top = 0;
      bottom = hA;
      break;
    default:
      return kStitchUnsupportedMode;
  }
  const long long height = std::max<long long>(bottom - top, 0);
  const long long width = static_cast<long long>(A.width) + B.width - ov;
  if (height > INT_MAX || width > INT_MAX) return kStitchOutOfMemory;

  int s = 0;
  int q = 0;
  if (ov >= 0) {
    band = std::clamp(band, 0, ov);
    const int d = ov - band;
    q = d / 2;
    s = d - q;
  } else {
    // A gap: A whole, -ov black columns, B whole.
    band = 0;
    s = ov;
    q = ov;
  }
  layout->top = top;
  layout->width = static_cast<int>(width);
  layout->height = static_cast<int>(height);
  layout->aColumns = A.width - ov + s;
  layout->band = band;
  layout->bandFromB = s;
  layout->bStart = A.width - q;
  layout->bFrom = ov - q;  // s + band when the images overlap, 0 across a gap
  return kStitchOk;
}

// Band pixels blended per piece; two pieces of working bytes live on the
// stack of each thread that composes rows.
constexpr int kBandPiece = 512;

// Output rows whose progress messages are sent before they are composed
// together (split over the engine's workers).
constexpr int kComposeBlockRows = 64;

class Compositor {
 public:
  Compositor(const RgbImage& A, const RgbImage& B, const Layout& layout, int dy, int ov)
      : m_a(A), m_b(B), m_layout(layout), m_dy(dy), m_ov(ov) {}

  // Takes the composition's two working rows; false when memory is short.
  // They are the composition's documented working storage, so a short heap
  // fails it here; the band itself is staged in small pieces on the stack of
  // each thread that composes rows.
  bool Prepare() {
    m_rowA.reset(static_cast<unsigned char*>(
        EngineMalloc(EngineBuffer::RowBuffer, static_cast<std::size_t>(m_a.width) * 3)));
    if (!m_rowA) return false;
    m_rowB.reset(static_cast<unsigned char*>(
        EngineMalloc(EngineBuffer::RowBuffer, static_cast<std::size_t>(m_b.width) * 3)));
    return m_rowB != nullptr;
  }

  bool PrepareWeights() {
    const std::size_t n = static_cast<std::size_t>(m_layout.band);
    FreePtr<double> w1(static_cast<double*>(EngineMalloc(EngineBuffer::Table, n * sizeof(double))));
    FreePtr<double> w2(static_cast<double*>(EngineMalloc(EngineBuffer::Table, n * sizeof(double))));
    if (!w1 || !w2) return false;
    MakeBlendWeights(w1.get(), w2.get(), m_layout.band);
    // B's weight for every byte of the band, so the blend runs over bytes.
    m_weights.reset(
        static_cast<double*>(EngineMalloc(EngineBuffer::Table, 3 * n * sizeof(double))));
    if (!m_weights) return false;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < 3; ++k) m_weights.get()[3 * i + k] = w2.get()[i];
    }
    return true;
  }

  // Measures the balance and decides which side's rows go through tables.
  void PrepareBalance(int adjustSide, int balanceMode) {
    ToneTables& tables = m_tables;
    PrepareToneTables(&tables, &m_a, &m_b, m_dy, m_ov, adjustSide, balanceMode);
    if (!tables.valid) return;
    const bool toA = adjustSide != kAdjustRight;
    const bool toB = adjustSide == kAdjustBoth || adjustSide == kAdjustRight;
    for (int k = 0; k < 3; ++k) {
      m_lutA[k] = toA ? tables.For(0, k) : nullptr;
      m_lutB[k] = toB ? tables.For(1, k) : nullptr;
    }
  }

  void ComposeRow(int r, unsigned char* out) const {
    const long long y = m_layout.top + r;
    const long long yB = y - m_dy;
    const unsigned char* rowA =
        y >= 0 && y < m_a.height ? m_a.pixels + static_cast<std::size_t>(y) * RowBytes(m_a) : nullptr;
    const unsigned char* rowB = yB >= 0 && yB < m_b.height
                                    ? m_b.pixels + static_cast<std::size_t>(yB) * RowBytes(m_b)
                                    : nullptr;
    const Layout& l = m_layout;

    // A's span and B's span.
    Span(out, rowA, 0, l.aColumns, m_lutA);
    Span(out + static_cast<std::size_t>(l.bStart) * 3, rowB, l.bFrom, l.width - l.bStart, m_lutB);

    // The band, from A's columns aColumns.. and B's columns bandFromB.. as
    // they stand after the tables, in pieces small enough for the stack: rows
    // are composed on several threads at once, so no working row is shared.
    // Columns a placement with a gap leaves between A and B are black.
    if (l.bStart > l.aColumns + l.band) {
      std::memset(out + static_cast<std::size_t>(l.aColumns + l.band) * 3, 0,
                  static_cast<std::size_t>(l.bStart - l.aColumns - l.band) * 3);
    }
    if (l.band == 0) return;
    if (rowA == nullptr && rowB == nullptr && m_lutA[0] == nullptr && m_lutB[0] == nullptr) {
      // Black on both sides blends to black.
      std::memset(out + static_cast<std::size_t>(l.aColumns) * 3, 0, static_cast<std::size_t>(l.band) * 3);
      return;
    }
    unsigned char workA[3 * kBandPiece];
    unsigned char workB[3 * kBandPiece];
    for (int i = 0; i < l.band; i += kBandPiece) {
      const int count = std::min(kBandPiece, l.band - i);
      const unsigned char* a = BandSource(rowA, l.aColumns + i, count, m_lutA, workA);
      const unsigned char* b = BandSource(rowB, l.bandFromB + i, count, m_lutB, workB);
      BlendBytes(out + static_cast<std::size_t>(l.aColumns + i) * 3, a, b, m_weights.get() + 3 * i,
                 3 * count);
    }
  }

 private:
  static std::size_t RowBytes(const RgbImage& image) {
    return static_cast<std::size_t>(image.width) * 3;
  }

  // Writes `count` pixels from the row's column `from` (black when there is
  // no row), through the tables when there are any.
  static void Span(unsigned char* out, const unsigned char* row, int from, int count,
                   const unsigned char* const* lut) {
    if (count <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(count) * 3;
    if (lut[0] == nullptr) {
      if (row != nullptr) {
        std::memcpy(out, row + static_cast<std::size_t>(from) * 3, bytes);
      } else {
        std::memset(out, 0, bytes);  // a missing row is black
      }
      return;
    }
    if (row != nullptr) {
      MapPixels(out, row + static_cast<std::size_t>(from) * 3, count, lut[0], lut[1], lut[2]);
    } else {
      FillBlack(out, count, lut);
    }
  }

  // Black as the tables show it.
  static void FillBlack(unsigned char* out, int count, const unsigned char* const* lut) {
    const unsigned char pixel[3] = {lut[0][0], lut[1][0], lut[2][0]};
    if (pixel[0] == pixel[1] && pixel[1] == pixel[2]) {
      std::memset(out, pixel[0], static_cast<std::size_t>(count) * 3);
      return;
    }
    for (int i = 0; i < count; ++i) std::memcpy(out + 3 * i, pixel, 3);
  }

  // `count` band pixels of one side from the row's column `from`: straight
  // from the row when no table applies, otherwise mapped (or black filled)
  // into the piece's working bytes.
  static const unsigned char* BandSource(const unsigned char* row, int from, int count,
                                         const unsigned char* const* lut, unsigned char* work) {
    if (lut[0] == nullptr) {
      if (row != nullptr) return row + static_cast<std::size_t>(from) * 3;
      std::memset(work, 0, static_cast<std::size_t>(count) * 3);
      return work;
    }
    if (row != nullptr) {
      MapPixels(work, row + static_cast<std::size_t>(from) * 3, count, lut[0], lut[1], lut[2]);
    } else {
      FillBlack(work, count, lut);
    }
    return work;
  }

  const RgbImage& m_a;
  const RgbImage& m_b;
  const Layout& m_layout;
  int m_dy;
  int m_ov;
  ToneTables m_tables;
  FreePtr<unsigned char> m_rowA;
  FreePtr<unsigned char> m_rowB;
  FreePtr<double> m_weights;
  const unsigned char* m_lutA[3] = {nullptr, nullptr, nullptr};
  const unsigned char* m_lutB[3] = {nullptr, nullptr, nullptr};
};

}  // namespace

void MakeBlendWeights(double* w1, double* w2, int n) {
  if (n <= 0) return;
  const double step = 1.0 / n;
  double t = 0.0;
  for (int i = 0; i < n; ++i) {
    const double w = t < 0.5 ? (14 * t - 9) * (t * t) + 1 : ((14 * t - 33) * t + 24) * t - 5;
    w1[i] = w;
    w2[i] = 1 - w;
    t += step;
  }
}

int CompositePair(RgbImage* out, const RgbImage* left, const RgbImage* right, int dy, int ov,
                  int band, int extentMode, int adjustSide, int balanceMode, HWND progressWnd,
                  int progressSpan) {
  const StageTimer timer(StitchStage::Compositing);
  if (out == nullptr || !HasPixels(left) || !HasPixels(right)) return kStitchMissingImage;
  const RgbImage& A = *left;
  const RgbImage& B = *right;
  Layout layout;
  const int planned = PlanLayout(A, B, dy, ov, band, extentMode, &layout);
  if (planned == kStitchUnsupportedMode) return planned;
  if (ov >= A.width || ov >= B.width) return kStitchOverlapTooWide;
  if (planned != kStitchOk) return planned;

  // Every byte is written below, so the buffer need not start zeroed.
  UniqueImage output;
  if (!output.Allocate(layout.width, layout.height)) return kStitchOutOfMemory;
  unsigned char* pixels = output->pixels;
  const std::size_t bytes = output->byteSize;
  EngineAdviseHugePages(pixels, bytes);
  *out = output.Release();

  // Without its working memory the composition ends with a black output,
  // which the caller frees.
  const auto outOfMemory = [&] {
    std::memset(pixels, 0, bytes);
    return kStitchOutOfMemory;
  };
  Compositor compositor(A, B, layout, dy, ov);
  if (!compositor.Prepare()) return outOfMemory();
  if (balanceMode < kBalanceOff) compositor.PrepareBalance(adjustSide, balanceMode);
  if (!compositor.PrepareWeights()) return outOfMemory();

  // Each output row is defined after its cancellation question and its
  // progress position. The rows go in blocks: first the messages of a
  // block's rows, then the rows whose position was sent are composed, split
  // over the workers. A cancellation leaves the same rows composed, and the
  // rest black, as row by row.
  ProgressSteps progress(progressWnd, progressSpan, layout.height);
  const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * 3;
  // Rows per chunk of a block: narrow rows are cheap, so take more of them.
  const long long grain = std::max<long long>(1, 4096 / std::max<std::size_t>(1, rowBytes));
  for (int first = 0; first < layout.height; first += kComposeBlockRows) {
    const int last = std::min(layout.height, first + kComposeBlockRows);
    int end = first;
    while (end < last && progress.BeginUnit(end)) ++end;
    MapBeforeSplitWrites(pixels + static_cast<std::size_t>(first) * rowBytes,
                         static_cast<std::size_t>(end - first) * rowBytes);
    ParallelFor(first, end, grain, [&](long long begin, long long stop) {
      for (long long r = begin; r < stop; ++r) {
        compositor.ComposeRow(static_cast<int>(r), pixels + static_cast<std::size_t>(r) * rowBytes);
      }
    });
    if (end < last) {
      // A cancelled composition leaves the rows it did not reach black.
      const std::size_t done = static_cast<std::size_t>(end) * rowBytes;
      std::memset(pixels + done, 0, bytes - done);
      break;
    }
  }
  return kStitchOk;
}
