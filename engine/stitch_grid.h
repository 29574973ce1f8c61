// The table of images one stitch works on, and the whole-grid stitch.
//
// A CStitchGrid is a columns x rows table of pointers to the cell grid's
// records, row-major. The Panorama dialog builds one for a press of the
// stitch button, sets every cell (empty cells point at empty records) and
// calls Rivoza, which checks the arrangement, makes working copies, runs the
// assembly in the chosen order and hands the panorama to the host.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/image_record.h"
#include "engine/stitch_pair.h"
#include "engine/stitch_services.h"

// Results of Rivoza.
constexpr int kRivozaDone = 0;
constexpr int kRivozaNoImage = 1;
constexpr int kRivozaOneImage = 2;
constexpr int kRivozaNotARectangle = 3;
constexpr int kRivozaJoinFailed = 5;      // or an unexpected exception, already reported
constexpr int kRivozaNothingToReport = 6;  // declined, cancelled or already reported

// What the cylindrical projection does once the driver has decided on it.
enum class CylinderMode {
  // Every image goes onto the cylinder before each join phase and back to
  // the plane after it, and the panorama comes back flat.
  kEachPhase,
  // Every image goes onto the cylinder once, upright, before the first join,
  // and everything stays there: the panorama is the cylinder unrolled. The
  // joins of a camera turned about a vertical axis are then plain shifts.
  kKeep,
};

// Which joins of the assembly a join is: two cells of a row, two cells of a
// column, or two strips (row strips joined top to bottom, column strips left
// to right).
enum class JoinKind { kRow, kColumn, kRowStrips, kColumnStrips };

// One join as the assembly made it, kept for diagnostics: nothing in the
// stitch reads it. first is the cell whose working image (a cell or the
// strip gathered in it) the next cell's is joined onto. The position and
// the correlation are those of the pair as it was joined, turned a quarter
// turn counter-clockwise for vertical joins; code is the pair stitch's.
struct JoinRecord {
  JoinKind kind = JoinKind::kRow;
  std::uint32_t firstColumn = 0;
  std::uint32_t firstRow = 0;
  std::uint32_t nextColumn = 0;
  std::uint32_t nextRow = 0;
  PairMatch match;
  int code = 0;
};

class CStitchGrid {
 public:
  CStitchGrid(std::uint32_t columnCount, std::uint32_t rowCount);
  CStitchGrid(const CStitchGrid&) = delete;
  CStitchGrid& operator=(const CStitchGrid&) = delete;
  // Frees the table only; the records belong to the cell grid.
  virtual ~CStitchGrid();

  // Stores record at (column, row); false for a position outside the table.
  bool SetCell(ImageRecord* record, std::uint32_t column, std::uint32_t row);
  ImageRecord* Cell(std::uint32_t column, std::uint32_t row) const {
    return cells[row * columns + column];
  }

  // Number of cells whose record holds an image.
  int CountImages() const;
  // True when the images exactly fill the usedColumns x usedRows rectangle
  // at the top-left corner.
  bool CheckArrangement(int* usedColumns, int* usedRows) const;
  // True when every image of that rectangle has the size of cell (0, 0)'s.
  bool HaveEqualSizes(int usedColumns, int usedRows) const;

  // The whole stitch: 0 done, 1 no image, 2 one image, 3 not a rectangle,
  // 5 a join failed or an unexpected error, 6 nothing further to report.
  // cylinderMode says what a projection the driver decides on does.
  int Rivoza(bool rowsFirst, bool tryCylinder, bool balance,
             CylinderMode cylinderMode = CylinderMode::kEachPhase);

  // The two assembly orders on the records' working copies: 0 done, 5 or 6.
  // cylinderMode matters only when project is true.
  int StitchRowsFirst(bool project, bool balance, StitchProgress* progress,
                      CylinderMode cylinderMode = CylinderMode::kEachPhase);
  int StitchColumnsFirst(bool project, bool balance, StitchProgress* progress,
                         CylinderMode cylinderMode = CylinderMode::kEachPhase);

  std::uint32_t columns;
  std::uint32_t rows;
  ImageRecord** cells;
  // The joins of the latest stitch, in the order they were made (a join
  // that could not be recorded for want of memory is left out).
  std::vector<JoinRecord> joins;
};

// The pair stitch as every join of the assembly uses it: full search, the
// union of both images' rows, both sides balanced (or none), progress span
// 10. True when the join succeeded, with the result in target.
bool StitchImagePair(RgbImage* target, RgbImage* left, RgbImage* right, int balance,
                     StitchProgress* progress);
// The same, telling the pair stitch's code and what its search found.
bool StitchImagePair(RgbImage* target, RgbImage* left, RgbImage* right, int balance,
                     StitchProgress* progress, int* code, PairMatch* match);

// Savings the assembly makes without changing any result, message or
// question: reusing the pixel buffers a stitch discards (PixelRecycler), and
// leaving out the pixel work of quarter turns that are turned straight back
// with nothing between that reads the image. Both are on unless switched off,
// which tests and benchmarks do to compare.
struct StitchEconomies {
  bool recycleBuffers = true;
  bool skipUndoneTurns = true;
};
void SetStitchEconomies(const StitchEconomies& economies);
StitchEconomies GetStitchEconomies();

// Turns image a quarter turn in place, counter-clockwise or clockwise,
// advancing the bar by 10 over its rows; a cancellation leaves the rest of
// the new image undefined. Throws CMemoryException when the new buffer cannot
// be allocated.
bool RotateQuarterTurn(RgbImage* image, bool counterClockwise, StitchProgress* progress);
