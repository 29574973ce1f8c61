// Rivoza: one whole stitch of a grid, from the checks to the working copies,
// the cylinder decision, the progress range and the assembly.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/memory.h"
#include "engine/stitch_grid.h"

namespace {

StitchEnvironment*& Environment() {
  static StitchEnvironment* environment = nullptr;
  return environment;
}

// Copies every image into its record's working image, asking about
// cancellation before each cell; a cancelled answer skips the cell.
void MakeWorkingCopies(CStitchGrid& grid, StitchProgress& progress) {
  for (std::uint32_t r = 0; r < grid.rows; ++r) {
    for (std::uint32_t c = 0; c < grid.columns; ++c) {
      if (progress.IsCancelled()) continue;
      ImageRecord* record = grid.Cell(c, r);
      if (!record->HasImage()) continue;
      const RgbImage& image = record->image;
      auto work = std::make_unique<RgbImage>();
      UniqueImage copy;
      if (!copy.Allocate(image.width, image.height)) AfxThrowMemoryException();
      // The record's byte size is width x height x 3 wherever the image came
      // from; a shorter one leaves the rest black rather than undefined.
      const std::size_t bytes = std::min(image.byteSize, copy->byteSize);
      std::memcpy(copy->pixels, image.pixels, bytes);
      std::memset(copy->pixels + bytes, 0, copy->byteSize - bytes);
      *work = copy.Release();
      record->workImage = work.release();
    }
  }
}

// The projection is on when every image with a working copy has the same
// non-zero angle of view; images with angle 0 before the first non-zero one
// in row-major order do not count. Angles are compared exactly as floats.
bool DecideCylinder(CStitchGrid& grid, StitchProgress& progress) {
  float reference = 0.0f;
  for (std::uint32_t r = 0; r < grid.rows; ++r) {
    for (std::uint32_t c = 0; c < grid.columns; ++c) {
      if (progress.IsCancelled()) continue;
      const ImageRecord* record = grid.Cell(c, r);
      if (record->workImage == nullptr) continue;
      if (reference == 0.0f) {
        reference = record->angleOfView;
      } else if (record->angleOfView != reference) {
        return false;
      }
    }
  }
  return reference != 0.0f;
}

// 10 units for every step of the assembly: each join, each quarter turn of
// one image and each projection of one image.
int ProgressRange(bool rowsFirst, bool project, int usedColumns, int usedRows) {
  const int c = project ? 1 : 0;
  const int w = usedColumns;
  const int h = usedRows;
  if (rowsFirst) return 10 * (((c + 1) * (w + 2) - 1) * h + c);
  return 10 * (((c + 2) * (h + 2) - 3) * w + c) - 10;
}

// The range of a stitch that keeps the cylinder: the steps of the flat
// stitch and one projection of every image.
int KeptCylinderRange(bool rowsFirst, int usedColumns, int usedRows) {
  return ProgressRange(rowsFirst, false, usedColumns, usedRows) + 10 * usedColumns * usedRows;
}

void FreeWorkingCopies(CStitchGrid& grid) {
  for (std::uint32_t k = 0; k < grid.columns * grid.rows; ++k) {
    ImageRecord* record = grid.cells[k];
    if (record->workImage == nullptr) continue;
    UniqueImage{*record->workImage}.Reset();
    delete record->workImage;
    record->workImage = nullptr;
  }
}

}  // namespace

void SetStitchEnvironment(StitchEnvironment* environment) { Environment() = environment; }

StitchEnvironment* GetStitchEnvironment() { return Environment(); }

int CStitchGrid::Rivoza(bool rowsFirst, bool tryCylinder, bool balance, CylinderMode cylinderMode) {
  const int images = CountImages();
  if (images == 0) return kRivozaNoImage;
  if (images == 1) return kRivozaOneImage;
  int usedColumns = 0;
  int usedRows = 0;
  if (!CheckArrangement(&usedColumns, &usedRows)) return kRivozaNotARectangle;

  joins.clear();
  StitchEnvironment* environment = GetStitchEnvironment();
  if (environment == nullptr) return kRivozaJoinFailed;
  if (!HaveEqualSizes(usedColumns, usedRows) && !environment->ConfirmDifferentSizes()) {
    return kRivozaNothingToReport;
  }

  std::unique_ptr<StitchProgress> progress = environment->OpenProgress();
  int result = kRivozaNothingToReport;
  try {
    MakeWorkingCopies(*this, *progress);
    const bool project = tryCylinder && DecideCylinder(*this, *progress);
    const bool keepCylinder = project && cylinderMode == CylinderMode::kKeep;
    progress->SetRange(0, keepCylinder ? KeptCylinderRange(rowsFirst, usedColumns, usedRows)
                                       : ProgressRange(rowsFirst, project, usedColumns, usedRows));
    result = rowsFirst ? StitchRowsFirst(project, balance, progress.get(), cylinderMode)
                       : StitchColumnsFirst(project, balance, progress.get(), cylinderMode);
  } catch (CException* e) {
    environment->ReportLibraryException(e);
    e->Delete();
    result = kRivozaNothingToReport;
  } catch (const std::bad_alloc&) {
    // The platform's allocator failing is the library's out-of-memory case.
    try {
      AfxThrowMemoryException();
    } catch (CException* e) {
      environment->ReportLibraryException(e);
      e->Delete();
    }
    result = kRivozaNothingToReport;
  } catch (...) {
    environment->ReportUnexpectedError();
    result = kRivozaJoinFailed;
  }
  progress->Close();
  FreeWorkingCopies(*this);
  return result;
}
