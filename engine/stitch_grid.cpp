/*
 * Holds a row-major table of record pointers and checks the occupied cells. CheckArrangement
 * requires every row and column holding images to end at the same index, then requires the
 * rectangle they bound to be full. HaveEqualSizes compares that rectangle's images with cell (0,
 * 0)'s.
 */
#include "engine/stitch_grid.h"

#include <limits>

#include "platform/exception.h"

namespace {

// 1 + the index of the last cell of the line holding an image, or 0.
template <class HasImageAt>
int Extent(int length, HasImageAt hasImageAt) {
  // Scans from the end, so images at 0 and 2 of length 4 give 3.
  for (int i = length - 1; i >= 0; --i) {
    if (hasImageAt(i)) return i + 1;
  }
  return 0;
}

}  // namespace

CStitchGrid::CStitchGrid(std::uint32_t columnCount, std::uint32_t rowCount)
    : columns(columnCount), rows(rowCount), cells(nullptr) {
  const unsigned long long count = static_cast<unsigned long long>(columns) * rows;
  // Refuses a table whose byte size would overflow size_t.
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(ImageRecord*)) {
    AfxThrowMemoryException();
  }
  // The trailing () sets every entry to null until SetCell stores one.
  cells = new ImageRecord*[count]();
}

CStitchGrid::~CStitchGrid() { delete[] cells; }

bool CStitchGrid::SetCell(ImageRecord* record, std::uint32_t column, std::uint32_t row) {
  if (column >= columns || row >= rows) return false;
  // Column 2, row 1 of a 3-column table is entry 5.
  cells[row * columns + column] = record;
  return true;
}

int CStitchGrid::CountImages() const {
  int count = 0;
  for (std::uint32_t k = 0; k < columns * rows; ++k) {
    // Each entry is dereferenced, so every cell must be set first.
    if (cells[k]->HasImage()) ++count;
  }
  return count;
}

bool CStitchGrid::CheckArrangement(int* usedColumns, int* usedRows) const {
  const int w = static_cast<int>(columns);
  const int h = static_cast<int>(rows);
  auto occupied = [this](int c, int r) { return Cell(c, r)->HasImage(); };

  int width = 0;
  for (int r = 0; r < h; ++r) {
    const int extent = Extent(w, [&](int c) { return occupied(c, r); });
    // Row 0 fixes the width even when empty, so any later row holding images then fails.
    if (r == 0) width = extent;
    if (extent != 0 && extent != width) return false;
  }
  int height = 0;
  for (int c = 0; c < w; ++c) {
    const int extent = Extent(h, [&](int r) { return occupied(c, r); });
    if (c == 0) height = extent;
    if (extent != 0 && extent != height) return false;
  }
  *usedColumns = width;
  *usedRows = height;
  // The extents alone pass a 2×2 grid missing only (0, 0); this loop rejects it.
  if (height >= 1) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        if (!occupied(c, r)) return false;
      }
    }
  }
  return true;
}

bool CStitchGrid::HaveEqualSizes(int usedColumns, int usedRows) const {
  const RgbImage& reference = Cell(0, 0)->image;
  for (int r = 0; r < usedRows; ++r) {
    for (int c = 0; c < usedColumns; ++c) {
      const RgbImage& image = Cell(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r))->image;
      if (image.width != reference.width || image.height != reference.height) return false;
    }
  }
  return true;
}
