// Insertion of image files into cells. The host loads each file (it owns the
// codecs); its pixels are copied into a record of a temporary array, with the
// angle of view computed from the lens data the host reports, and the loaded
// records are handed to consecutive cells, replacing what those held. At
// most 16 images are kept. Insertion runs to its end on the user-interface
// thread without pumping messages; only a modal error box does.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "grid/cell_list_ctrl.h"
#include "host/host_image_transfer.h"
#include "host/host_interface.h"
#include "host/stitch_app.h"
#include "engine/projection.h"
#include "platform/app.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "resources/resource_ids.h"

// The state that the steps of one insertion share.
struct CCellListCtrl::Insertion {
  ImageRecord* records = nullptr;  // one per path, filled in loading order
  int loaded = 0;                  // how many of them hold a loaded image
  bool tooMany = false;            // a file would have exceeded the pool
  bool keepGoing = true;           // cleared to stop loading further files
};

namespace {

// A heap copy of text (malloc), as the record keeps its path.
char* CopyPath(const char* text) {
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Frees what a loaded record holds that was not handed to a cell.
void Discard(ImageRecord& record) {
  std::free(record.path);
  record.path = nullptr;
  std::free(record.image.pixels);
  record.image = RgbImage{};
}

// The wait cursor for the length of one insertion.
class WaitCursor {
 public:
  WaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
  }
  ~WaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

bool CCellListCtrl::InsertFile(const char* path, Insertion& insertion) {
  RUZUdazuvUvarurade* host = TheStitchApp().m_pHost;
  HostImage* loaded = nullptr;
  float focalLength = 0.0f;
  float sensorDiagonal = 0.0f;
  // The host is not bound to write a terminated text: start from an empty
  // one, and never read past the buffer whatever it wrote.
  char model[kCameraModelSize] = {};
  const int status = host != nullptr
                         ? host->LoadImageFile(path, &loaded, &focalLength, &sensorDiagonal, model)
                         : -1;
  model[kCameraModelSize - 1] = '\0';

  bool result = false;
  bool failed = false;
  if (status == 0) {
    ImageRecord& record = insertion.records[insertion.loaded];
    // A host that reports success with an image of no size, or pixels that
    // do not fit in memory, gives nothing to show: that file fails like one
    // the host could not load.
    const bool read = loaded != nullptr && ReadHostImage(loaded, &record.image);
    if (loaded != nullptr) host->ReleaseImage(loaded);
    record.path = read ? CopyPath(path) : nullptr;
    if (read && record.path != nullptr) {
      record.angleOfView = ComputeAngleOfView(record.image.width, record.image.height,
                                              focalLength, sensorDiagonal, model);
      ++insertion.loaded;
      result = true;
    } else {
      Discard(record);
      failed = true;
    }
  } else if (status == kHostLoadStopQuietly || status == kHostLoadStopQuietlyToo) {
    insertion.keepGoing = false;
  } else {
    failed = true;
  }

  if (failed) {
    std::string text;
    AfxFormatString1(text, IDS_CANNOT_INSERT, path);
    const std::string caption = AfxLoadString(IDS_CAPTION);
    ::MessageBox(m_hWnd, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
    insertion.keepGoing = false;
  }

  // The seventeenth image has nowhere to go: it is dropped again and loading
  // stops.
  if (insertion.loaded > static_cast<int>(kCellPoolSize)) {
    insertion.tooMany = true;
    insertion.keepGoing = false;
    --insertion.loaded;
    Discard(insertion.records[insertion.loaded]);
  }
  return result;
}

void CCellListCtrl::InsertFiles(int start, const char* pathList) {
  WaitCursor wait;
  ClearStateOnAll(LVIS_FOCUSED | LVIS_SELECTED | LVIS_DROPHILITED);
  if (start < 0) start = 0;

  int count = 0;
  for (const char* p = pathList; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) ++count;
  auto records = std::make_unique<ImageRecord[]>(static_cast<std::size_t>(count));
  Insertion insertion;
  insertion.records = records.get();

  // With room for every file from the start cell on, each image goes to its
  // cell as soon as it has loaded and is painted at once, so the user sees
  // the images arrive. A file that fails leaves no hole.
  const int cells = static_cast<int>(columns * rows);
  const bool immediate = start + count < cells;
  int next = start;
  const char* path = pathList;
  for (int k = 0; k < count && insertion.keepGoing; ++k, path += std::strlen(path) + 1) {
    if (InsertFile(path, insertion) && immediate) {
      PlaceRecord(next, insertion.records[insertion.loaded - 1]);
      RedrawItems(next, next);
      ::UpdateWindow(m_hWnd);
      ++next;
    }
  }
  // Records placed already are empty and are passed over; this places the
  // rest and focuses the start of the run.
  if (insertion.loaded > 0) PlaceRecords(start, insertion.records, insertion.loaded);
  records.reset();
  if (insertion.tooMany) PostGridMessage(IDS_TOO_MANY_IMAGES);
}

void CCellListCtrl::InsertPaths(int start, int count, const char* const* paths) {
  if (count < 1 || paths == nullptr) return;
  WaitCursor wait;
  if (start < 0) start = 0;

  unsigned needColumns = 0;
  unsigned needRows = 0;
  GridSizeForCount(count, &needColumns, &needRows);
  if (rows < needRows || columns < needColumns) {
    SetGridSize(needColumns, needRows, noGaps, largeCells);
  }

  auto records = std::make_unique<ImageRecord[]>(static_cast<std::size_t>(count));
  Insertion insertion;
  insertion.records = records.get();
  for (int k = 0; k < count && insertion.keepGoing; ++k) {
    if (paths[k] != nullptr) InsertFile(paths[k], insertion);
  }
  if (insertion.loaded > 0) PlaceRecords(start, insertion.records, insertion.loaded);
  records.reset();
  if (insertion.tooMany) PostGridMessage(IDS_TOO_MANY_IMAGES);
}

void CCellListCtrl::PlaceRecords(int start, ImageRecord* records, int count) {
  // A run that would reach past the last cell is shifted back to end there.
  const int cells = static_cast<int>(columns * rows);
  if (cells < start + count) start = cells - count;
  if (start < 0) start = 0;
  for (int k = 0; k < count && k < cells; ++k) PlaceRecord(start + k, records[k]);
  SetItemState(start, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  if (cells < count) {
    PostGridMessage(IDS_TOO_MANY_IMAGES);
    for (int k = cells; k < count; ++k) Discard(records[k]);
  }
}

void CCellListCtrl::PlaceRecord(int item, ImageRecord& record) {
  if (!record.HasImage()) return;
  ImageRecord* cell = GetRecord(item);
  if (cell == nullptr) {
    // No cell to take it: the image would otherwise be lost with the array.
    Discard(record);
    return;
  }
  cell->Release();
  cell->Assign(record);
  record.Clear();
  SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
}
