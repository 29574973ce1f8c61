// The fast registration path. The search runs on single-channel copies of
// the green bytes ("planes"): one extraction of each full-resolution image,
// pyramid levels reduced from those planes, and integer kernels for the row
// statistics and the products. Every sum involved is an integer that a double
// holds exactly, so the means, and with them every score and every position,
// are bit for bit those of the plain computation over the RGB images.
#include "engine/registration.h"

#include <cstring>
#include <utility>

#include "engine/box_reduce.h"
#include "engine/kernels.h"
#include "engine/memory.h"
#include "engine/registration_search.h"
#include "platform/exception.h"

using namespace registration_detail;

namespace {

constexpr int kGreen = 1;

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
  ExtractChannel(plane.data.get(), image.pixels,
                 static_cast<long long>(image.width) * image.height, kGreen);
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

int CorrelatePlanes(int method, const Plane& A, const Plane& B, const MatchParams& p,
                    const SearchWindow& window, int* x, int* y) {
  if (method != 3) return kStitchUnsupportedMethod;
  const int sx = std::max(1, p.stepX);
  const int sy = std::max(1, p.stepY);
  const Bands bands = ComputeBands(A.height, B.height, p);

  RowStatistics stats;
  if (!stats.Allocate(bands.nA, bands.nB)) return kStitchOutOfMemory;

  *x = window.right;
  *y = window.top;
  double best = 0;
  bool first = true;
  bool sumsReady = false;

  for (long long cxWide = window.right; cxWide >= window.left; cxWide -= sx) {
    const int cx = static_cast<int>(cxWide);
    PumpAllMessages();
    if (!ColumnInside(cx, A.width, B.width)) {
      if (sumsReady) break;  // the columns left of here are outside as well
      continue;
    }
    const int ow = A.width - cx;
    const long long nc = SampleCount(ow, sx);

    if (!sumsReady) {
      for (int i = 0; i < bands.nA; ++i) {
        RowSums(A.Row(bands.rowA0 + i) + cx, ow, sx, &stats.sumA.get()[i], &stats.sqA.get()[i]);
      }
      for (int i = 0; i < bands.nB; ++i) {
        RowSums(B.Row(bands.rowB0 + i), ow, sx, &stats.sumB.get()[i], &stats.sqB.get()[i]);
      }
      sumsReady = true;
    } else {
      AddColumn(A, bands.rowA0, bands.nA, cx, stats.sumA.get(), stats.sqA.get());
      AddColumn(B, bands.rowB0, bands.nB, static_cast<int>(sx * (nc - 1)), stats.sumB.get(),
                stats.sqB.get());
    }

    for (long long cyWide = window.top; cyWide <= window.bottom; cyWide += sy) {
      const int cy = static_cast<int>(cyWide);
      const FacingRows rows = FacingRowsAt(cy, bands.nA, bands.nB);
      double score = 0;
      if (rows.count > 0 && nc > 0) {
        const double samples = static_cast<double>(SampleCount(rows.count, sy) * nc);
        const double mA = static_cast<double>(SumSampled(stats.sumA.get() + rows.a0, rows.count, sy)) / samples;
        const double qA = static_cast<double>(SumSampled(stats.sqA.get() + rows.a0, rows.count, sy)) / samples;
        const double mB = static_cast<double>(SumSampled(stats.sumB.get() + rows.b0, rows.count, sy)) / samples;
        const double qB = static_cast<double>(SumSampled(stats.sqB.get() + rows.b0, rows.count, sy)) / samples;
        std::uint64_t products = 0;
        for (int j = 0; j < rows.count; j += sy) {
          products += Products(A.Row(bands.rowA0 + rows.a0 + j) + cx,
                               B.Row(bands.rowB0 + rows.b0 + j), ow, sx);
        }
        const double mAB = static_cast<double>(products) / samples;
        score = CorrelationScore(mA, mB, qA, qB, mAB);
      }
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

// The fast backend of the shared coarse-to-fine search.
class PlaneBackend {
 public:
  struct Level {
    Plane a;
    Plane b;
  };

  PlaneBackend(const RgbImage& A, const RgbImage& B, int reduceMethod)
      : m_a(ExtractGreen(A)), m_b(ExtractGreen(B)), m_reduceMethod(reduceMethod) {}

  bool Ready() const { return m_a.data && m_b.data; }

  ImageSizes FullSizes() const { return ImageSizes{m_a.width, m_a.height, m_b.width, m_b.height}; }
  ImageSizes Sizes(const Level& level) const {
    return ImageSizes{level.a.width, level.a.height, level.b.width, level.b.height};
  }

  bool Reduce(int divisor, Level* level) {
    return ReducePlane(m_a, m_a.width / divisor, m_a.height / divisor, m_reduceMethod, &level->a) &&
           ReducePlane(m_b, m_b.width / divisor, m_b.height / divisor, m_reduceMethod, &level->b);
  }

  int Correlate(const Level& level, const MatchParams& p, const SearchWindow& w, int* x, int* y) {
    return CorrelatePlanes(p.matchMethod, level.a, level.b, p, w, x, y);
  }

  int CorrelateFull(const MatchParams& p, const SearchWindow& w, int* x, int* y) {
    return CorrelatePlanes(p.matchMethod, m_a, m_b, p, w, x, y);
  }

 private:
  Plane m_a;
  Plane m_b;
  int m_reduceMethod;
};

bool HasPixels(const RgbImage* image) { return image != nullptr && image->pixels != nullptr; }

}  // namespace

int FindOverlap(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x, int* y,
                int radiusX, int radiusY, HWND progressWnd) {
  if (!HasPixels(A) || !HasPixels(B) || params == nullptr || x == nullptr || y == nullptr) {
    return kStitchMissingImage;
  }
  PlaneBackend backend(*A, *B, params->reduceMethod);
  if (!backend.Ready()) return kStitchOutOfMemory;
  return FindOverlapWith(backend, *params, x, y, radiusX, radiusY, progressWnd);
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
