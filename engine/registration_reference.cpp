/*
 * Finds the overlap of two RGB images by running the shared FindOverlapWith search through
 * RgbBackend. At each level, reduced copies come from ReduceImageReference and every window goes
 * to CorrelateWindowReference. That window search scans columns from right to left and keeps
 * per-row green sums that it updates one column at a time. It scores every row position with
 * CorrelationScore and takes the first candidate, then only strictly better ones.
 * ReduceImageReference box-averages each output pixel over a fixed block.
 */
#include "engine/registration_reference.h"

#include <cstdlib>
#include <utility>

#include "engine/memory.h"
#include "engine/registration_search.h"
#include "platform/exception.h"

using namespace registration_detail;

namespace {

constexpr int kGreen = 1;

class RgbBackend {
 public:
  // a and b point into ownA and ownB, so a Level owns the pixels it describes.
  struct Level {
    RgbImage a;
    RgbImage b;
    FreePtr<unsigned char> ownA;
    FreePtr<unsigned char> ownB;
  };

  // Only references to A and B are kept, so both images must outlive the backend.
  RgbBackend(const RgbImage& A, const RgbImage& B, int reduceMethod)
      : m_a(A), m_b(B), m_reduceMethod(reduceMethod) {}

  ImageSizes FullSizes() const { return ImageSizes{m_a.width, m_a.height, m_b.width, m_b.height}; }
  ImageSizes Sizes(const Level& level) const {
    return ImageSizes{level.a.width, level.a.height, level.b.width, level.b.height};
  }

  // Returns false as soon as either reduction gives no copy. B is not reduced when A fails.
  bool Reduce(int divisor, Level* level) {
    return ReduceOne(m_a, divisor, &level->a, &level->ownA) &&
           ReduceOne(m_b, divisor, &level->b, &level->ownB);
  }

  int Correlate(const Level& level, const MatchParams& p, const SearchWindow& w, int* x, int* y) {
    return CorrelateWindowReference(p.matchMethod, &level.a, &level.b, &p, w, x, y);
  }

  int CorrelateFull(const MatchParams& p, const SearchWindow& w, int* x, int* y) {
    return CorrelateWindowReference(p.matchMethod, &m_a, &m_b, &p, w, x, y);
  }

 private:
  // The sizes truncate, for example 1000 / 8 = 125. own takes the buffer and copy only borrows it.
  bool ReduceOne(const RgbImage& source, int divisor, RgbImage* copy, FreePtr<unsigned char>* own) {
    const int w = source.width / divisor;
    const int h = source.height / divisor;
    own->reset(ReduceImageReference(w, h, source.pixels, source.width, source.height,
                                    m_reduceMethod));
    if (!*own) return false;
    copy->width = w;
    copy->height = h;
    copy->pixels = own->get();
    return true;
  }

  const RgbImage& m_a;
  const RgbImage& m_b;
  int m_reduceMethod;
};

struct DoubleArrays {
  FreePtr<double> sumA, sqA, sumB, sqB;
};

// Allocates at least one double, so an empty band still gives a usable pointer.
double* TakeDoubles(int n) {
  return static_cast<double*>(
      EngineMalloc(EngineBuffer::RowStatistics, static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(double)));
}

}  // namespace

int FindOverlapReference(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x,
                         int* y, int radiusX, int radiusY, HWND progressWnd) {
  if (A == nullptr || B == nullptr || A->pixels == nullptr || B->pixels == nullptr) {
    return kStitchMissingImage;
  }
  RgbBackend backend(*A, *B, params->reduceMethod);
  return FindOverlapWith(backend, *params, x, y, radiusX, radiusY, progressWnd);
}

int CorrelateWindowReference(int method, const RgbImage* A, const RgbImage* B,
                             const MatchParams* params, const SearchWindow& window, int* x, int* y) {
  if (method != 3) return kStitchUnsupportedMethod;
  const MatchParams& p = *params;
  // Steps below 1 are treated as 1.
  const int sx = p.stepX < 1 ? 1 : p.stepX;
  const int sy = p.stepY < 1 ? 1 : p.stepY;
  const int wA = A->width;
  const int wB = B->width;
  const Bands bands = ComputeBands(A->height, B->height, p);

  DoubleArrays stats;
  stats.sumA.reset(TakeDoubles(bands.nA));
  stats.sqA.reset(TakeDoubles(bands.nA));
  stats.sumB.reset(TakeDoubles(bands.nB));
  stats.sqB.reset(TakeDoubles(bands.nB));
  if (!stats.sumA || !stats.sqA || !stats.sumB || !stats.sqB) return kStitchOutOfMemory;
  double* sumA = stats.sumA.get();
  double* sqA = stats.sqA.get();
  double* sumB = stats.sumB.get();
  double* sqB = stats.sqB.get();

  // Pixels are packed 3 bytes each, and both base pointers start on the green byte. Every offset
  // below is therefore a multiple of 3 from a green byte.
  const long long strideA = 3LL * wA;
  const long long strideB = 3LL * wB;
  const unsigned char* greenA = A->pixels + kGreen;
  const unsigned char* greenB = B->pixels + kGreen;

  *x = window.right;
  *y = window.top;
  double best = 0;
  bool first = true;
  bool sumsReady = false;
  // Columns run from right to left, so the overlap width ow = wA − cx grows by sx per step,
  // starting from the narrowest.
  for (long long cxWide = window.right; cxWide >= window.left; cxWide -= sx) {
    const int cx = static_cast<int>(cxWide);
    PumpAllMessages();
    // After an inside column has been seen, the first outside column ends the scan.
    if (!ColumnInside(cx, wA, wB)) {
      if (sumsReady) break;
      continue;
    }
    const int ow = wA - cx;
    const int nc = static_cast<int>(SampleCount(ow, sx));

    // The first inside column sums every band row over the whole overlap. Each later step adds
    // only the newly covered column: A's column cx, and B's column sx·(nc − 1), which is the last
    // sampled column of the widened overlap. For example, with sx = 2 and nc = 5 that is pixel 8.
    if (!sumsReady) {
      for (int i = 0; i < bands.nA; ++i) {
        InitRowSums(&sumA[i], &sqA[i], greenA + (bands.rowA0 + i) * strideA + 3LL * cx, 3 * ow,
                    3 * sx);
      }
      for (int i = 0; i < bands.nB; ++i) {
        InitRowSums(&sumB[i], &sqB[i], greenB + (bands.rowB0 + i) * strideB, 3 * ow, 3 * sx);
      }
      sumsReady = true;
    } else {
      AddColumnToRowSums(sumA, sqA, greenA + bands.rowA0 * strideA + 3LL * cx, bands.nA,
                         static_cast<int>(strideA));
      AddColumnToRowSums(sumB, sqB, greenB + bands.rowB0 * strideB + 3LL * sx * (nc - 1), bands.nB,
                         static_cast<int>(strideB));
    }

    for (long long cyWide = window.top; cyWide <= window.bottom; cyWide += sy) {
      const int cy = static_cast<int>(cyWide);
      // Rows with nothing facing them score 0 and still take part in the comparison below.
      const FacingRows rows = FacingRowsAt(cy, bands.nA, bands.nB);
      double score = 0;
      if (rows.count > 0) {
        const double mA = MeanOfRowSums(sumA + rows.a0, rows.count, sy, nc);
        const double mB = MeanOfRowSums(sumB + rows.b0, rows.count, sy, nc);
        const double qA = MeanOfRowSums(sqA + rows.a0, rows.count, sy, nc);
        const double qB = MeanOfRowSums(sqB + rows.b0, rows.count, sy, nc);
        // Unlike the row sums, the product mean is recomputed in full for every candidate.
        const double mAB = MeanOfProducts(A->pixels, wA, cx, bands.rowA0 + rows.a0, B->pixels, wB,
                                          0, bands.rowB0 + rows.b0, ow, rows.count, sx, sy, kGreen);
        score = CorrelationScore(mA, mB, qA, qB, mAB);
      }
      // Ties keep the earlier candidate, which has the rightmost column and then the topmost row.
      if (first || score > best) {
        first = false;
        best = score;
        *x = cx;
        *y = cy;
      }
    }
  }
  return BorderCode(window, *x, *y);
}

unsigned char* ReduceImageReference(int newWidth, int newHeight, const unsigned char* pixels,
                                    int width, int height, int method) {
  if (method != 3 || pixels == nullptr) return nullptr;
  if (newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0) return nullptr;
  // bw and bh are the block sides rounded up. Example: width 10 and newWidth 4 give bw = 3, and
  // block starts i·10/4 = 0, 2, 5, 7, so neighbouring blocks may overlap.
  const long long bw = (static_cast<long long>(width) + newWidth - 1) / newWidth;
  const long long bh = (static_cast<long long>(height) + newHeight - 1) / newHeight;
  const unsigned long long area = static_cast<unsigned long long>(bw * bh);
  std::size_t bytes = 0;
  if (!ImageBytes(newWidth, newHeight, 3, &bytes)) AfxThrowMemoryException();
  auto* out = static_cast<unsigned char*>(EngineMalloc(EngineBuffer::ReducedCopy, bytes));
  if (out == nullptr) AfxThrowMemoryException();
  for (long long j = 0; j < newHeight; ++j) {
    const long long row0 = j * height / newHeight;
    for (long long i = 0; i < newWidth; ++i) {
      const long long column0 = i * width / newWidth;
      for (int k = 0; k < 3; ++k) {
        unsigned long long sum = 0;
        for (long long r = 0; r < bh; ++r) {
          for (long long c = 0; c < bw; ++c) {
            sum += pixels[((row0 + r) * width + column0 + c) * 3 + k];
          }
        }
        // The average truncates, for example a sum of 1000 over area 9 stores 111.
        out[(j * newWidth + i) * 3 + k] = static_cast<unsigned char>(sum / area);
      }
    }
  }
  return out;
}
