// Where the command line puts its images in the Panorama dialog's 4 x 4
// cells: from cell 0, row-major, or row-major in the top-left columns x rows
// block when a layout is given.
#pragma once

#include <string>

constexpr int kGridColumns = 4;
constexpr int kGridRows = 4;
constexpr int kGridCells = kGridColumns * kGridRows;

struct CellLayout {
  int columns = kGridColumns;  // files go row-major into the top-left columns x rows cells
  int rows = kGridRows;
};

// Parses "CxR" with 1 <= C, R <= 4.
bool ParseLayout(const std::string& text, CellLayout* layout);

// The cell (column, row) that the index-th file goes to.
void CellOfFile(const CellLayout& layout, int index, int* column, int* row);
