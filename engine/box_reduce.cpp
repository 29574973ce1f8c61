#include "engine/box_reduce.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/kernels.h"
#include "engine/memory.h"
#include "engine/worker_pool.h"

namespace {

// Division of box sums by the box area, which is the same for every pixel of
// a call. A power-of-two area (the usual case in the registration pyramid) is
// a shift.
struct ShiftDivider {
  int shift;
  std::uint64_t operator()(std::uint64_t sum) const { return sum >> shift; }
};

// Any other area: a multiplication by the reciprocal, corrected to the exact
// floor. While sums stay below 2^52 the estimate is off by at most one.
struct ReciprocalDivider {
  std::uint64_t area;
  double inverse;
  std::uint64_t operator()(std::uint64_t sum) const {
    std::uint64_t q = static_cast<std::uint64_t>(static_cast<double>(sum) * inverse);
    if (q * area > sum) {
      --q;
    } else if ((q + 1) * area <= sum) {
      ++q;
    }
    return q;
  }
};

struct PlainDivider {
  std::uint64_t area;
  std::uint64_t operator()(std::uint64_t sum) const { return sum / area; }
};

// Sums every byte column of a run of boxes of one output row first (one
// contiguous, vectorisable pass per source row), then adds up the box widths
// of those column sums. Integer sums make the order irrelevant, so this gives
// exactly the per-box average. Output rows [rowBegin, rowEnd) are made, each
// in pieces of whole boxes whose columns fit the `capacity` sums of scratch.
template <class ColumnSum, class Divider>
void ReduceRowRange(const unsigned char* source, int width, int height, int channels, int newWidth,
                    int newHeight, const Divider& divide, unsigned char* target, int rowBegin,
                    int rowEnd, ColumnSum* scratch, long long capacity) {
  const long long rowBytes = static_cast<long long>(width) * channels;
  const int boxWidth = (width + newWidth - 1) / newWidth;
  const int boxHeight = (height + newHeight - 1) / newHeight;
  // Box i starts at column (i x width) / newWidth.
  auto firstColumnOf = [&](long long i) { return i * width / newWidth; };
  for (int j = rowBegin; j < rowEnd; ++j) {
    const long long firstRow = static_cast<long long>(j) * height / newHeight;
    unsigned char* out = target + static_cast<long long>(j) * newWidth * channels;
    for (int i0 = 0; i0 < newWidth;) {
      // The boxes [i0, i1) whose columns fit the scratch sums (at least one).
      const long long pieceColumn = firstColumnOf(i0);
      int i1 = i0 + 1;
      while (i1 < newWidth &&
             (firstColumnOf(i1) + boxWidth - pieceColumn) * channels <= capacity) {
        ++i1;
      }
      const long long pieceBytes =
          std::min<long long>(rowBytes, (firstColumnOf(i1 - 1) + boxWidth) * channels) -
          pieceColumn * channels;
      std::memset(scratch, 0, static_cast<std::size_t>(pieceBytes) * sizeof(ColumnSum));
      for (int r = 0; r < boxHeight; ++r) {
        AccumulateBytes(scratch, source + (firstRow + r) * rowBytes + pieceColumn * channels,
                        static_cast<int>(pieceBytes));
      }
      for (int i = i0; i < i1; ++i) {
        const ColumnSum* box = scratch + (firstColumnOf(i) - pieceColumn) * channels;
        if (channels == 1) {
          std::uint64_t sum = 0;
          for (int k = 0; k < boxWidth; ++k) sum += box[k];
          *out++ = static_cast<unsigned char>(divide(sum));
        } else {
          for (int c = 0; c < channels; ++c) {
            std::uint64_t sum = 0;
            for (int k = 0; k < boxWidth; ++k) sum += box[k * channels + c];
            *out++ = static_cast<unsigned char>(divide(sum));
          }
        }
      }
      i0 = i1;
    }
  }
}

// Column sums that fit on a worker's stack: the output rows are split over
// the workers, each summing its rows in pieces of this many bytes.
constexpr long long kStackColumnSums = 8192;

template <class ColumnSum, class Divider>
bool ReduceRows(const unsigned char* source, int width, int height, int channels, int newWidth,
                int newHeight, const Divider& divide, unsigned char* target) {
  const long long rowBytes = static_cast<long long>(width) * channels;
  FreePtr<ColumnSum> columnSums(static_cast<ColumnSum*>(
      EngineMalloc(EngineBuffer::RowBuffer, static_cast<std::size_t>(rowBytes) * sizeof(ColumnSum))));
  if (!columnSums) return false;

  const long long boxBytes = static_cast<long long>((width + newWidth - 1) / newWidth) * channels;
  if (boxBytes > kStackColumnSums) {
    // Boxes wider than the stack's sums: one thread over the whole row.
    ReduceRowRange(source, width, height, channels, newWidth, newHeight, divide, target, 0,
                   newHeight, columnSums.get(), rowBytes);
    return true;
  }
  // Rows per chunk: about as many source bytes as a few rows of a photograph.
  const long long sourceBytesPerRow =
      rowBytes * ((static_cast<long long>(height) + newHeight - 1) / newHeight);
  const long long grain =
      std::max<long long>(1, (1LL << 16) / std::max<long long>(1, sourceBytesPerRow));
  ParallelFor(0, newHeight, grain, [&](long long first, long long end) {
    ColumnSum sums[kStackColumnSums];
    ReduceRowRange(source, width, height, channels, newWidth, newHeight, divide, target,
                   static_cast<int>(first), static_cast<int>(end), sums, kStackColumnSums);
  });
  return true;
}

template <class Divider>
bool ReduceWithDivider(const unsigned char* source, int width, int height, int channels,
                       int newWidth, int newHeight, const Divider& divide, unsigned char* target) {
  // 16-bit column sums while a column of the box cannot exceed them.
  const long long boxHeight = (static_cast<long long>(height) + newHeight - 1) / newHeight;
  if (boxHeight <= 65535 / 255) {
    return ReduceRows<std::uint16_t>(source, width, height, channels, newWidth, newHeight, divide,
                                     target);
  }
  if (boxHeight <= 0xFFFFFFFFLL / 255) {
    return ReduceRows<std::uint32_t>(source, width, height, channels, newWidth, newHeight, divide,
                                     target);
  }
  return ReduceRows<std::uint64_t>(source, width, height, channels, newWidth, newHeight, divide,
                                   target);
}

}  // namespace

bool BoxReduce(const unsigned char* source, int width, int height, int channels, int newWidth,
               int newHeight, unsigned char* target) {
  const std::uint64_t boxWidth = (static_cast<std::uint64_t>(width) + newWidth - 1) / newWidth;
  const std::uint64_t boxHeight = (static_cast<std::uint64_t>(height) + newHeight - 1) / newHeight;
  const std::uint64_t area = boxWidth * boxHeight;
  if ((area & (area - 1)) == 0) {
    const ShiftDivider divide{__builtin_ctzll(area)};
    return ReduceWithDivider(source, width, height, channels, newWidth, newHeight, divide, target);
  }
  if (area <= (1ull << 52) / 255) {
    const ReciprocalDivider divide{area, 1.0 / static_cast<double>(area)};
    return ReduceWithDivider(source, width, height, channels, newWidth, newHeight, divide, target);
  }
  return ReduceWithDivider(source, width, height, channels, newWidth, newHeight, PlainDivider{area},
                           target);
}
