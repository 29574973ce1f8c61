#include "engine/box_reduce.h"

#include <cstdint>
#include <cstring>

#include "engine/kernels.h"
#include "engine/memory.h"

namespace {

// Sums every byte column of the boxes of one output row first (one
// contiguous, vectorisable pass per source row), then adds up the box widths
// of those column sums. Integer sums make the order irrelevant, so this gives
// exactly the per-box average.
template <class ColumnSum>
bool ReduceRows(const unsigned char* source, int width, int height, int channels, int newWidth,
                int newHeight, unsigned char* target) {
  const long long rowBytes = static_cast<long long>(width) * channels;
  const int boxWidth = (width + newWidth - 1) / newWidth;
  const int boxHeight = (height + newHeight - 1) / newHeight;
  const std::uint64_t area = static_cast<std::uint64_t>(boxWidth) * boxHeight;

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
    for (int i = 0; i < newWidth; ++i) {
      const long long firstColumn = static_cast<long long>(i) * width / newWidth;
      const ColumnSum* box = sums + firstColumn * channels;
      for (int c = 0; c < channels; ++c) {
        std::uint64_t sum = 0;
        for (int k = 0; k < boxWidth; ++k) sum += box[k * channels + c];
        *out++ = static_cast<unsigned char>(sum / area);
      }
    }
  }
  return true;
}

}  // namespace

bool BoxReduce(const unsigned char* source, int width, int height, int channels, int newWidth,
               int newHeight, unsigned char* target) {
  // 16-bit column sums while a column of the box cannot exceed them.
  const int boxHeight = (height + newHeight - 1) / newHeight;
  if (boxHeight <= 65535 / 255) {
    return ReduceRows<std::uint16_t>(source, width, height, channels, newWidth, newHeight, target);
  }
  if (boxHeight <= 0xFFFFFFFFLL / 255) {
    return ReduceRows<std::uint32_t>(source, width, height, channels, newWidth, newHeight, target);
  }
  return ReduceRows<std::uint64_t>(source, width, height, channels, newWidth, newHeight, target);
}
