/*
 * Turns a one-digit "CxR" text into a CellLayout, and maps a file's index row-major onto that
 * layout's cells.
 */
#include "apps/cell_table.h"

bool ParseLayout(const std::string& text, CellLayout* layout) {
  const std::size_t x = text.find_first_of("xX");
  if (text.size() != 3 || x != 1) return false;
  const int columns = text[0] - '0';
  const int rows = text[2] - '0';
  if (columns < 1 || columns > kGridColumns || rows < 1 || rows > kGridRows) return false;
  layout->columns = columns;
  layout->rows = rows;
  return true;
}

// With 3 columns, index 4 goes to column 4 % 3 = 1 and row 4 / 3 = 1.
void CellOfFile(const CellLayout& layout, int index, int* column, int* row) {
  *column = index % layout.columns;
  *row = index / layout.columns;
}
