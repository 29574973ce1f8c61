// The grid assembly: joins the working copies of a checked grid into one
// panorama, rows first or columns first, and hands it to the host.
//
// The pair stitch only joins a left image with a right one, so vertical joins
// are horizontal joins of images turned a quarter turn counter-clockwise,
// turned back afterwards. Every join, turn and projection moves the progress
// bar by 10, matching the range the driver sets. Joins accumulate in place:
// each join's result replaces the first cell's working copy of its row or
// column, and the joined neighbour's pixels are freed.
//
// A projected stitch either goes onto the cylinder before each join phase
// and back after it (CylinderMode::kEachPhase), or projects every upright
// image once before the first join and never leaves the cylinder
// (CylinderMode::kKeep). In the second mode the columns-first order projects
// before its first turn, so that the cylinder's axis is the images' vertical
// axis in both orders.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>

#include "engine/memory.h"
#include "engine/projection.h"
#include "engine/stage_clock.h"
#include "engine/stitch_grid.h"
#include "engine/stitch_pair.h"
#include "engine/worker_pool.h"

namespace {

constexpr int kStepSpan = 10;

StitchEconomies& Economies() {
  static StitchEconomies economies;
  return economies;
}

// Source rows turned together by RotateQuarterTurn.
constexpr int kTurnBlockRows = 128;
// Fewest source columns of a block worth handing to another worker.
constexpr int kTurnGrainColumns = 64;

// Turns source rows [first, end), source columns [columnBegin, columnEnd), of
// image into turned, the new image of image.height x image.width pixels:
// counter-clockwise, source pixel (row i, column j) goes to row w - 1 - j,
// column i; clockwise, to row j, column h - 1 - i. Walks the source columns
// and writes each one's pixels of these rows as one run of a target row,
// reading the block's rows side by side.
//
// Within a run, pixels are moved as 4 bytes, the fourth being the next
// pixel's first byte in both source and target, and the run is written in
// increasing addresses so that the next pixel then overwrites that byte. The
// pixel written last in a run and the pixels of the last source column move
// as 3 bytes, so nothing outside the run or the source is touched: each
// source column writes only its own run, and ranges of columns can be turned
// on different threads.
void TurnRows(const RgbImage& image, int first, int end, int columnBegin, int columnEnd,
              bool counterClockwise, unsigned char* turned) {
  const int w = image.width;
  const int h = image.height;
  const std::size_t sourceStride = 3 * static_cast<std::size_t>(w);
  const std::size_t targetStride = 3 * static_cast<std::size_t>(h);  // the turned image is h wide
  const unsigned char* rows = image.pixels + first * sourceStride;
  const int count = end - first;
  if (count <= 0) return;
  for (int j = columnBegin; j < columnEnd; ++j) {
    const unsigned char* source = rows + 3 * static_cast<std::size_t>(j);
    if (counterClockwise) {
      // Source row first + k goes to column first + k.
      unsigned char* target = turned + (w - 1 - j) * targetStride + 3 * static_cast<std::size_t>(first);
      if (j + 1 < w) {
        for (int k = 0; k + 1 < count; ++k) std::memcpy(target + 3 * k, source + k * sourceStride, 4);
      } else {
        for (int k = 0; k + 1 < count; ++k) std::memcpy(target + 3 * k, source + k * sourceStride, 3);
      }
      std::memcpy(target + 3 * (count - 1), source + (count - 1) * sourceStride, 3);
    } else {
      // Source row first + k goes to column h - 1 - first - k: the run's
      // lowest address holds the block's last row.
      unsigned char* target = turned + j * targetStride + 3 * static_cast<std::size_t>(h - first - count);
      const unsigned char* last = source + (count - 1) * sourceStride;
      if (j + 1 < w) {
        for (int k = 0; k + 1 < count; ++k) std::memcpy(target + 3 * k, last - k * sourceStride, 4);
      } else {
        for (int k = 0; k + 1 < count; ++k) std::memcpy(target + 3 * k, last - k * sourceStride, 3);
      }
      std::memcpy(target + 3 * (count - 1), source, 3);
    }
  }
}

// Thrown inside the assembly when a cancellation question is answered "yes",
// or when the panorama certainly cannot be handed over; caught at its end, so
// that every path leaves through one place.
struct Cancelled {};
struct Refused {};

// The messages of RotateQuarterTurn on an image of this many rows, without
// the turn: the bar read once, then per row the cancellation question and
// the position, ending at the first cancel.
void TurnMessages(int rows, StitchProgress* progress) {
  const StageTimer timer(StitchStage::Turns);
  const int base = progress->GetPos();
  for (int i = 0; i < rows; ++i) {
    if (progress->IsCancelled()) break;
    progress->SetPos(base + static_cast<int>(static_cast<long long>(kStepSpan) * (i + 1) / rows));
  }
}

// Which sizes of a working image the panorama cannot fall below from now on,
// and how the image lies: turned, its width is the panorama's height. Joins
// only grow an image, a turn swaps its sides and the way back from the
// cylinder keeps its size, but the way onto it narrows an image: a side that
// a later projection narrows is no bound.
struct SizeBound {
  bool turned;
  bool width;   // the panorama's width
  bool height;  // the panorama's height
};

bool Usable(const ImageRecord* record) {
  return record != nullptr && record->workImage != nullptr && record->workImage->pixels != nullptr;
}

class Assembly {
 public:
  Assembly(CStitchGrid& grid, bool project, CylinderMode mode, bool balance,
           StitchProgress* progress)
      : m_grid(grid),
        m_project(project),
        m_keepCylinder(project && mode == CylinderMode::kKeep),
        m_balance(balance),
        m_progress(progress),
        m_economies(GetStitchEconomies()) {
    if (m_economies.recycleBuffers) m_recycler.emplace();
  }

  int RowsFirst();
  int ColumnsFirst();

 private:
  ImageRecord* At(std::uint32_t c, std::uint32_t r) { return m_grid.Cell(c, r); }

  void CheckCancel() {
    if (m_progress->IsCancelled()) throw Cancelled{};
  }

  // Visits every cell in row-major order, asking before each, and applies op
  // to the usable ones.
  template <class Op>
  void FullPass(Op op) {
    for (std::uint32_t r = 0; r < m_grid.rows; ++r) {
      for (std::uint32_t c = 0; c < m_grid.columns; ++c) {
        CheckCancel();
        ImageRecord* record = At(c, r);
        if (Usable(record)) op(record);
      }
    }
  }

  void ProjectionPass() {
    if (!m_project) return;
    FullPass([this](ImageRecord* record) {
      ProjectOntoCylinder(record->workImage, record->angleOfView, m_progress->GetSafeHwnd());
    });
  }

  void UnprojectionPass() {
    if (!m_project) return;
    FullPass([this](ImageRecord* record) {
      ProjectFromCylinder(record->workImage, record->angleOfView, m_progress->GetSafeHwnd());
    });
  }

  // skip: the images are turned back with nothing between that reads them,
  // so the pass only sends the messages of the turns. An image whose first
  // turn was skipped lies as it did, so its turn back has as many rows as
  // it is wide.
  void TurnPass(bool counterClockwise, bool skip) {
    FullPass([&](ImageRecord* record) {
      if (skip) {
        TurnMessages(counterClockwise ? record->workImage->height : record->workImage->width,
                     m_progress);
      } else {
        RotateQuarterTurn(record->workImage, counterClockwise, m_progress);
      }
    });
  }

  // True when nothing between the first turn pass and the second can see
  // the images: no projection (there is none, or it was done before the
  // first turn) and no join.
  bool TurnsCancelOut(bool joinBetween) const {
    return m_economies.skipUndoneTurns && (!m_project || m_keepCylinder) && !joinBetween;
  }

  // Whether cell (c, r) ends up in the panorama: the loops of the order
  // reach it, joining it onto its row or column and that strip onto the
  // first. Judged before the first join.
  bool Contributes(std::uint32_t c, std::uint32_t r, bool rowsFirst) {
    const std::uint32_t strip = rowsFirst ? r : c;  // which strip the cell is in
    const std::uint32_t along = rowsFirst ? c : r;  // where in the strip
    for (std::uint32_t k = 0; k <= strip; ++k) {
      if (!Usable(rowsFirst ? At(0, k) : At(k, 0))) return false;
    }
    for (std::uint32_t k = 0; k <= along; ++k) {
      if (!Usable(rowsFirst ? At(k, r) : At(c, k))) return false;
    }
    return true;
  }

  // Stops the stitch when the panorama, which cannot be smaller than these
  // images as the bound reads them, certainly cannot be handed over.
  void RefuseWhenTooLarge(const SizeBound& bound, std::initializer_list<const ImageRecord*> records) {
    int width = 0;
    int height = 0;
    for (const ImageRecord* record : records) {
      if (!Usable(record)) continue;
      const RgbImage& image = *record->workImage;
      const int across = bound.turned ? image.height : image.width;
      const int down = bound.turned ? image.width : image.height;
      if (bound.width) width = std::max(width, across);
      if (bound.height) height = std::max(height, down);
    }
    StitchEnvironment* environment = GetStitchEnvironment();
    if (environment != nullptr && !environment->CanHandOver(width, height)) throw Refused{};
  }

  // The same for every image that will be part of the panorama.
  void RefuseWhenTooLarge(const SizeBound& bound, bool rowsFirst) {
    for (std::uint32_t r = 0; r < m_grid.rows; ++r) {
      for (std::uint32_t c = 0; c < m_grid.columns; ++c) {
        if (Contributes(c, r, rowsFirst)) RefuseWhenTooLarge(bound, {At(c, r)});
      }
    }
  }

  // Joins next (cell (nc, nr)) onto first (cell (fc, fr)) and records the
  // join. False when the pair stitch failed; the partial results stay where
  // they are and are freed by the driver.
  bool Join(JoinKind kind, std::uint32_t fc, std::uint32_t fr, std::uint32_t nc,
            std::uint32_t nr, const SizeBound& bound) {
    ImageRecord* first = At(fc, fr);
    ImageRecord* next = At(nc, nr);
    RefuseWhenTooLarge(bound, {first, next});
    if (m_recycler) {
      // The joined image is wider than either input and as high as both.
      const std::size_t width = std::max(first->workImage->width, next->workImage->width) + 1u;
      const std::size_t height = std::max(first->workImage->height, next->workImage->height);
      m_recycler->ExpectAtLeast(width * height * kBytesPerPixel);
    }
    RgbImage* target = m_target.get();
    JoinRecord record;
    record.kind = kind;
    record.firstColumn = fc;
    record.firstRow = fr;
    record.nextColumn = nc;
    record.nextRow = nr;
    const bool joined = StitchImagePair(target, first->workImage, next->workImage, m_balance,
                                        m_progress, &record.code, &record.match);
    Record(record);
    if (!joined) return false;
    DiscardPixels(first->workImage);
    DiscardPixels(next->workImage);
    *first->workImage = m_target.Release();
    RefuseWhenTooLarge(bound, {first});
    return true;
  }

  // Keeps the join for diagnostics. The record must not change the stitch,
  // so a record that finds no memory is dropped rather than failing it.
  void Record(const JoinRecord& record) {
    try {
      m_grid.joins.push_back(record);
    } catch (const std::bad_alloc&) {
    }
  }

  // Moves cell (0, 0)'s working image into the join target. The driver's
  // checks guarantee one; a grid handed over without copies has none.
  bool TakeResult() {
    ImageRecord* record = At(0, 0);
    if (!Usable(record)) return false;
    m_target.Reset(*record->workImage);
    record->workImage->pixels = nullptr;
    return true;
  }

  // The result of the stitch: done, or nothing further to report when the
  // host could not take the panorama (the user has been told why).
  int Deliver() {
    // Nothing more is made in this stitch: what it kept goes before the host
    // makes its copy of the panorama.
    if (m_recycler) m_recycler->FreeAll();
    StitchEnvironment* environment = GetStitchEnvironment();
    const bool delivered =
        environment != nullptr && environment->DeliverPanorama(*m_target, m_progress);
    return delivered ? kRivozaDone : kRivozaNothingToReport;
  }

  // The last question and the result of every path. A panorama that has
  // been handed over is the host's: a cancel that comes after it can take
  // nothing back, so the stitch is done and the question is not asked.
  int Finish(int result) {
    if (result == kRivozaDone) return result;
    return m_progress->IsCancelled() ? kRivozaNothingToReport : result;
  }

  // Cell (0, 0)'s panorama back from the cylinder after the last join.
  void UnprojectResult() {
    if (!m_project) return;
    CheckCancel();
    if (Usable(At(0, 0))) {
      ProjectFromCylinder(At(0, 0)->workImage, At(0, 0)->angleOfView, m_progress->GetSafeHwnd());
    }
  }

  CStitchGrid& m_grid;
  const bool m_project;
  const bool m_keepCylinder;  // projected once, and the panorama stays on the cylinder
  const int m_balance;
  StitchProgress* m_progress;
  const StitchEconomies m_economies;
  // Active for the whole stitch; it goes last, freeing what it kept.
  std::optional<PixelRecycler> m_recycler;
  UniqueImage m_target;  // the join target
};

int Assembly::RowsFirst() {
  int result = kRivozaJoinFailed;
  // Projected once per phase, the strips go onto the cylinder again after
  // the turn, which narrows what becomes the panorama's height.
  const bool eachPhase = m_project && !m_keepCylinder;
  const SizeBound rowBound{false, true, !eachPhase};
  const SizeBound stripBound{true, true, true};
  try {
    ProjectionPass();
    RefuseWhenTooLarge(rowBound, true);
    for (std::uint32_t r = 0; r < m_grid.rows; ++r) {
      for (std::uint32_t c = 1; c < m_grid.columns; ++c) {
        CheckCancel();
        ImageRecord* first = At(0, r);
        ImageRecord* next = At(c, r);
        if (!Usable(first) || !Usable(next)) break;
        if (!Join(JoinKind::kRow, 0, r, c, r, rowBound)) return Finish(kRivozaJoinFailed);
      }
    }
    // With one row strip the strip is turned and turned straight back.
    const bool skipTurns =
        TurnsCancelOut(m_grid.rows > 1 && Usable(At(0, 0)) && Usable(At(0, 1)));
    // Between the phases and after the last one the images go back to the
    // plane, unless the stitch keeps the cylinder.
    if (!m_keepCylinder) UnprojectionPass();
    TurnPass(true, skipTurns);
    if (!m_keepCylinder) ProjectionPass();
    // Turns that were skipped left the strip upright.
    RefuseWhenTooLarge(skipTurns ? SizeBound{false, true, true} : stripBound, true);
    for (std::uint32_t r = 1; r < m_grid.rows; ++r) {
      CheckCancel();
      ImageRecord* first = At(0, 0);
      ImageRecord* next = At(0, r);
      if (!Usable(first) || !Usable(next)) break;
      // A failed strip join has nothing further to report in this order.
      if (!Join(JoinKind::kRowStrips, 0, 0, 0, r, stripBound)) {
        return Finish(kRivozaNothingToReport);
      }
    }
    if (!m_keepCylinder) UnprojectResult();
    if (!TakeResult()) return Finish(kRivozaJoinFailed);
    CheckCancel();
    if (m_target) {
      if (skipTurns) {
        TurnMessages(m_target->width, m_progress);
      } else {
        RotateQuarterTurn(m_target.get(), false, m_progress);
      }
    }
    CheckCancel();
    result = Deliver();
  } catch (const Cancelled&) {
  } catch (const Refused&) {
    result = kRivozaNothingToReport;
  }
  return Finish(result);
}

int Assembly::ColumnsFirst() {
  int result = kRivozaJoinFailed;
  // Projected once per phase, the column strips go onto the cylinder again
  // after the turn back, which narrows what becomes the panorama's width.
  const bool eachPhase = m_project && !m_keepCylinder;
  const SizeBound uprightBound{false, true, true};
  const SizeBound columnBound{true, !eachPhase, true};
  try {
    // The projection wants upright images when it is the only one: their
    // angle of view is across their width.
    if (m_keepCylinder) ProjectionPass();
    // With one row there is no column join, and every image is turned and
    // turned straight back.
    bool columnJoins = false;
    for (std::uint32_t c = 0; c < m_grid.columns && m_grid.rows > 1; ++c) {
      columnJoins = columnJoins || (Usable(At(c, 0)) && Usable(At(c, 1)));
    }
    const bool skipTurns = TurnsCancelOut(columnJoins);
    if (!eachPhase) RefuseWhenTooLarge(uprightBound, false);
    TurnPass(true, skipTurns);
    if (!m_keepCylinder) ProjectionPass();
    if (eachPhase) RefuseWhenTooLarge(columnBound, false);
    for (std::uint32_t c = 0; c < m_grid.columns; ++c) {
      for (std::uint32_t r = 1; r < m_grid.rows; ++r) {
        CheckCancel();
        ImageRecord* first = At(c, 0);
        ImageRecord* next = At(c, r);
        if (!Usable(first) || !Usable(next)) break;
        if (!Join(JoinKind::kColumn, c, 0, c, r, columnBound)) return Finish(kRivozaJoinFailed);
      }
    }
    if (!m_keepCylinder) UnprojectionPass();
    TurnPass(false, skipTurns);
    if (!m_keepCylinder) ProjectionPass();
    if (eachPhase) RefuseWhenTooLarge(uprightBound, false);
    for (std::uint32_t c = 1; c < m_grid.columns; ++c) {
      CheckCancel();
      ImageRecord* first = At(0, 0);
      ImageRecord* next = At(c, 0);
      if (!Usable(first) || !Usable(next)) break;
      if (!Join(JoinKind::kColumnStrips, 0, 0, c, 0, uprightBound)) {
        return Finish(kRivozaJoinFailed);
      }
    }
    if (!m_keepCylinder) UnprojectResult();
    CheckCancel();
    if (!TakeResult()) return Finish(kRivozaJoinFailed);
    result = Deliver();
  } catch (const Cancelled&) {
  } catch (const Refused&) {
    result = kRivozaNothingToReport;
  }
  return Finish(result);
}

}  // namespace

void SetStitchEconomies(const StitchEconomies& economies) { Economies() = economies; }

StitchEconomies GetStitchEconomies() { return Economies(); }

bool StitchImagePair(RgbImage* target, RgbImage* left, RgbImage* right, int balance,
                     StitchProgress* progress) {
  int code = 0;
  return StitchImagePair(target, left, right, balance, progress, &code, nullptr);
}

bool StitchImagePair(RgbImage* target, RgbImage* left, RgbImage* right, int balance,
                     StitchProgress* progress, int* code, PairMatch* match) {
  StitchPlacement placement;
  MatchParams params;
  std::memset(&params, 0, sizeof params);
  InitMatchParams(&params);
  *code = StitchPair(target, left, right, &placement, &params, kPairSearch, kExtentUnion,
                     kAdjustBoth, balance != 0 ? kBalancePerChannel : kBalanceOff,
                     progress != nullptr ? progress->GetSafeHwnd() : nullptr, kStepSpan, match);
  return *code == kStitchOk || *code == kStitchBorderWarning;
}

bool RotateQuarterTurn(RgbImage* image, bool counterClockwise, StitchProgress* progress) {
  const StageTimer timer(StitchStage::Turns);
  const int w = image->width;
  const int h = image->height;
  // Owned here until it replaces the image, so that an exception thrown from
  // the progress calls below does not lose it.
  UniqueImage turned;
  if (!turned.Allocate(h, w)) AfxThrowMemoryException();
  EngineAdviseHugePages(turned->pixels, turned->byteSize);

  // The turn is defined row by row, each source row after its cancellation
  // question and its progress position. Copying one row at a time writes
  // every pixel to another row of the new image, so the rows go in blocks:
  // first the messages of a block's rows, then the rows whose position was
  // sent are turned together, which writes each target row's part as one
  // run. A cancellation leaves the same rows turned as row by row. Each
  // block's columns are split over the workers; as every block writes across
  // the whole new image, its pages are mapped once beforehand.
  MapBeforeSplitWrites(turned->pixels, turned->byteSize);
  const int base = progress->GetPos();
  for (int first = 0; first < h; first += kTurnBlockRows) {
    const int last = std::min(h, first + kTurnBlockRows);
    int end = first;
    bool cancelled = false;
    for (; end < last; ++end) {
      if (progress->IsCancelled()) {
        cancelled = true;
        break;
      }
      progress->SetPos(base + static_cast<int>(static_cast<long long>(kStepSpan) * (end + 1) / h));
    }
    ParallelFor(0, w, kTurnGrainColumns, [&](long long columnBegin, long long columnEnd) {
      TurnRows(*image, first, end, static_cast<int>(columnBegin), static_cast<int>(columnEnd),
               counterClockwise, turned->pixels);
    });
    if (cancelled) break;
  }
  DiscardPixels(image);
  *image = turned.Release();
  return true;
}

int CStitchGrid::StitchRowsFirst(bool project, bool balance, StitchProgress* progress,
                                 CylinderMode cylinderMode) {
  return Assembly(*this, project, cylinderMode, balance, progress).RowsFirst();
}

int CStitchGrid::StitchColumnsFirst(bool project, bool balance, StitchProgress* progress,
                                    CylinderMode cylinderMode) {
  return Assembly(*this, project, cylinderMode, balance, progress).ColumnsFirst();
}
