// How the reference host fills the Panorama dialog's 4 x 4 cells from a list
// of files: each file is loaded through the host interface, copied into an
// image record with its angle of view, and placed in the next cell (from cell
// 0, row-major), or row-major in the top-left columns x rows block when a
// layout is given. This is the one place where the command line builds the
// table of cells.
#pragma once

#include <string>
#include <vector>

#include "apps/reference_host.h"
#include "engine/image_record.h"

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

// Loads every file into cells (which must be empty). False with a message
// naming the file when a file cannot be loaded or does not fit; the records
// filled so far stay filled for the caller to release.
bool FillCells(ReferenceHost& host, const std::vector<std::string>& paths, const CellLayout& layout,
               ImageRecord* cells, std::string* error);
