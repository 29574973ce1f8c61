// The reader of dragged cells' indices on any bytes, for a grid of 1 to 16
// cells (the first byte chooses): what it accepts names cells of that grid
// in increasing order, and what it refuses leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grid/drag_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int cells = 1 + data[0] % 16;
  std::vector<std::int32_t> indices{99};
  const bool read = ReadCellIndices(data + 1, size - 1, cells, &indices);
  if (!read && !indices.empty()) std::abort();
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (indices[k] < 0 || indices[k] >= cells) std::abort();
    if (k > 0 && indices[k] <= indices[k - 1]) std::abort();
  }
  if (indices.size() * 4 + 4 > size - 1 && read) std::abort();
  return 0;
}
