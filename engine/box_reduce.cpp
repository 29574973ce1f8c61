#include "engine/box_reduce.h"

#include <cstdint>
#include <cstring>

#include "engine/kernels.h"
#include "engine/memory.h"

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

// Sums every byte column of the boxes of one output row first (one
// contiguous, vectorisable pass per source row), then adds up the box widths
// of those column sums. Integer sums make the order irrelevant, so this gives
// exactly the per-box average.
template <class ColumnSum, class Divider>
bool ReduceRows(const unsigned char* source, int width, int height, int channels, int newWidth,
                int newHeight, const Divider& divide, unsigned char* target) {
  const long long rowBytes = static_cast<long long>(width) * channels;
  const int boxWidth = (width + newWidth - 1) / newWidth;
  const int boxHeight = (height + newHeight - 1) / newHeight;

  FreePtr<ColumnSum> columnSums(static_cast<ColumnSum*>(
      EngineMalloc(EngineBuffer::RowBuffer, static_cast<std::size_t>(rowBytes) * sizeof(ColumnSum))));
  if (!columnSums) return false;
  ColumnSum* sums = columnSums.get();

  unsigned char* out = target;
  for (int j = 0; j < newHeight; ++j) {
    const long long firstRow = static_cast<long long>(j) * height / newHeight;
    std::memset(sums, 0, static_cast<std::size_t>(rowBytes) * sizeof(ColumnSum));
    for (int r = 0; r < boxHeight; ++r) {
      AccumulateBytes(sums, source + (firstRow + r) * rowBytes, static_cast<int>(rowBytes));
    }
    // Box i starts at column (i x width) / newWidth, stepped along as a
    // whole part and a remainder instead of dividing for every pixel.
    const long long stepWhole = width / newWidth;
    const long long stepRest = width % newWidth;
    long long firstColumn = 0;
    long long rest = 0;
    for (int i = 0; i < newWidth; ++i) {
      const ColumnSum* box = sums + firstColumn * channels;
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
      firstColumn += stepWhole;
      rest += stepRest;
      if (rest >= newWidth) {
        rest -= newWidth;
        ++firstColumn;
      }
    }
  }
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
