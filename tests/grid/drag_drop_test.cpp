// Drag and drop on the grid, through the drag loop with posted mouse input
// and through drags from outside: moving cells, dropping files, the effect
// and highlight shown while hovering, the drag image, automatic scrolling,
// and data that did not come from this grid.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "grid/drag_data.h"
#include "platform/clock.h"
#include "platform/global_memory.h"
#include "platform/ole.h"
#include "platform/surface.h"
#include "tests/grid/grid_fixture.h"

namespace {

using testing_grid::GridTest;

// The white a thumbnail's frame is expected to show, in the RGB order that CaptureScreenArea
// pixels are compared in.
constexpr unsigned char kWhite[3] = {255, 255, 255};

// A global block holding bytes.
HGLOBAL BlockOf(const std::vector<unsigned char>& bytes) {
  // Sizes the block to exactly the given bytes, so readers see the size the test chose; the caller
  // gets the handle, and every block here is passed straight to CacheGlobalData.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  void* to = GlobalLock(block);
  // An empty vector makes a zero-byte block, so the copy is skipped rather than handing memcpy a
  // possibly null pointer.
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Packs each value as four little-endian bytes. For example, 10 gives 0A 00 00 00 and -1 gives FF
// FF FF FF, which is the terminator the cell readers stop at.
std::vector<unsigned char> Words(std::initializer_list<std::int32_t> words) {
  std::vector<unsigned char> bytes;
  for (std::int32_t word : words) {
    // Shifting the unsigned copy keeps negative values well defined.
    const auto value = static_cast<std::uint32_t>(word);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(value >> (8 * b)));
  }
  return bytes;
}

// Adds a leak check around every drag test: any global block still live at teardown that was not
// live after setup fails the test.
class DragDropTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // Taken after the base setup, so blocks made while creating the dialog and grid are part of
    // the baseline.
    m_globalsBefore = LiveGlobalCount();
  }
  void TearDown() override {
    // Compared while the dialog still exists, before the base teardown destroys it.
    EXPECT_EQ(LiveGlobalCount(), m_globalsBefore) << "a global block was left behind";
    GridTest::TearDown();
  }

  // An image named after its cell in each cell, 320 x 240 unless told.
  void Place(std::initializer_list<int> cells, int width = 320, int height = 240) {
    // Each cell is inserted on its own, so cell k always holds the path "imgk", whatever other
    // cells are filled.
    for (int cell : cells) {
      const std::string name = "img" + std::to_string(cell);
      // Code 0 makes the test host load succeed with an image of this size.
      m_host.answers[name] = {0, width, height};
      Insert(cell, {name});
    }
  }
  // Occupied cells with their paths.
  std::map<int, std::string> Contents() {
    std::map<int, std::string> contents;
    // Only occupied cells appear, so comparing two maps checks both where images are and which
    // cells are empty.
    for (int item : Occupied()) contents[item] = PathIn(item);
    return contents;
  }
  void Select(const std::vector<int>& cells) {
    // The plain click replaces any earlier selection and each ctrl-click adds one cell; cells must
    // not be empty.
    Click(cells.front());
    for (std::size_t k = 1; k < cells.size(); ++k) CtrlClick(cells[k]);
  }
  void Repaint() {
    // Invalidating the whole client area and then calling UpdateWindow paints synchronously. The
    // grid's drawing, and so any thumbnail it makes, has happened before the next line runs.
    InvalidateRect(GridWindow(), nullptr, TRUE);
    UpdateWindow(GridWindow());
  }
  // Screen point well outside the dialog.
  static POINT Outside() { return POINT{2, 2}; }

  // The live global count seen just after setup.
  int m_globalsBefore = 0;
};

// ---------------------------------------------------------------------------
// Moving cells

TEST_F(DragDropTest, DraggedCellsLandInConsecutiveFreeCellsFromTheDropCell) {
  // One drag per case: the cells filled, the selection, the drop cell, and the layout and
  // selection expected afterwards.
  struct Case {
    const char* what;
    std::vector<int> occupied;
    std::vector<int> selected;  // the drag starts on the first
    int target;
    std::map<int, std::string> after;
    std::vector<int> selectedAfter;
  };
  // In the second case, a run of two starting at cell 15 would pass the last cell of the 4 x 4
  // grid, so it is placed at 14 and 15 instead.
  const Case cases[] = {
      {"cells 0 and 2 onto cell 1: cell 0 is vacated and counts as free",
       {0, 2}, {0, 2}, 1, {{1, "img0"}, {2, "img2"}}, {1, 2}},
      {"two images onto cell 15 are shifted back to 14 and 15",
       {0, 1}, {0, 1}, 15, {{14, "img0"}, {15, "img1"}}, {14, 15}},
      {"a selection dropped onto one of its own cells moves on from there",
       {4, 5}, {4, 5}, 5, {{5, "img4"}, {6, "img5"}}, {5, 6}},
      {"an empty selected cell is not dragged and loses its selection",
       {0, 2}, {0, 1, 2}, 8, {{8, "img0"}, {9, "img2"}}, {8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Selecting all and removing empties the grid, so each case starts from the same blank 16
    // cells.
    Grid().OnSelectAll();
    Grid().OnRemove();
    m_dialog.shownStrings.clear();
    for (int cell : c.occupied) Place({cell});
    Select(c.selected);
    // The drag begins on the first selected cell; the posted input drives the grid's own drag
    // loop.
    PostDrag(CellPoint(c.selected.front()), CellPoint(c.target));
    Pump();
    EXPECT_EQ(Contents(), c.after);
    EXPECT_EQ(ItemsWith(LVIS_SELECTED), c.selectedAfter);
    // After the drop no cell may keep the hover highlight, and no message may have been shown.
    EXPECT_TRUE(ItemsWith(LVIS_DROPHILITED).empty());
    EXPECT_TRUE(m_dialog.shownStrings.empty());
  }
}

// Cells 0 and 1 dropped on 15 would need cells 14 and 15, but img14 is not being dragged. Nothing
// moves, and the dialog is asked to show the only-empty-cells string exactly once.
TEST_F(DragDropTest, ARunBlockedByAnImageThatStaysMovesNothingAndSaysSo) {
  Place({0, 1, 14});
  Select({0, 1});
  PostDrag(CellPoint(0), CellPoint(15));
  Pump();
  EXPECT_EQ(Contents(), (std::map<int, std::string>{{0, "img0"}, {1, "img1"}, {14, "img14"}}));
  EXPECT_EQ(m_dialog.shownStrings, (std::vector<UINT>{IDS_ONLY_EMPTY_CELLS}));
}

TEST_F(DragDropTest, PreviewsAndThumbnailsTravelWithTheirImages) {
  Place({0});
  Repaint();
  // A copy of the record's handles, taken before the move so they can be compared with what cell 3
  // holds afterwards.
  ImageRecord before;
  before.Assign(*Grid().GetRecord(0));
  ASSERT_NE(before.thumbnail, nullptr);
  Click(0);
  PostDrag(CellPoint(0), CellPoint(3));
  Pump();
  const ImageRecord* moved = Grid().GetRecord(3);
  EXPECT_EQ(moved->image.pixels, before.image.pixels);
  EXPECT_EQ(moved->preview.pixels, before.preview.pixels);
  EXPECT_EQ(moved->thumbnail, before.thumbnail);
  // The source cell gives up its thumbnail, so one handle is never held by two cells.
  EXPECT_EQ(Grid().GetRecord(0)->thumbnail, nullptr);
  before.Clear();  // a copy of handles, not an owner
  // Repainting the moved cell makes no new thumbnail.
  const std::uint32_t made = Grid().thumbnailsMade[3];
  // thumbnailsMade counts thumbnails built per cell; an unchanged count shows the moved thumbnail
  // was reused.
  Repaint();
  EXPECT_EQ(Grid().thumbnailsMade[3], made);
}

TEST_F(DragDropTest, NoDragStartsWithoutAnOccupiedSelectedCellAndEscapeCancels) {
  bool idle = false;
  // The drag loop asks the responder for input when idle, so this flag is set only if a loop ran.
  m_responder.onDragIdle = [&] {
    idle = true;
    return false;
  };
  Place({5});
  // Only the empty cell 3 is selected, so pressing there must not start a drag.
  Click(3);  // an empty cell
  PostDrag(CellPoint(3), CellPoint(9));
  Pump();
  EXPECT_FALSE(idle) << "no drag loop ran";
  EXPECT_EQ(Contents(), (std::map<int, std::string>{{5, "img5"}}));

  // Held over cell 9, then Esc: nothing moves and the highlight goes.
  Click(5);
  bool escaped = false;
  m_responder.onDragIdle = [&] {
    // Acts once: later idle calls just return false.
    if (escaped) return false;
    // On the first idle the pointer is over cell 9, so that cell alone is highlighted.
    EXPECT_EQ(ItemsWith(LVIS_DROPHILITED), (std::vector<int>{9}));
    escaped = true;
    PostKey(VK_ESCAPE);
    return true;
  };
  // The button is pressed and never released; the move that follows starts the drag while it is
  // held.
  PostMouseButton(MouseButton::kLeft, true, CellPoint(5));
  PostMouseMove(CellPoint(9));
  Pump();
  EXPECT_TRUE(escaped);
  EXPECT_EQ(Contents(), (std::map<int, std::string>{{5, "img5"}}));
  EXPECT_TRUE(ItemsWith(LVIS_DROPHILITED).empty());
  // After Escape the drag image is gone as well as the highlight.
  EXPECT_FALSE(GetDragImageInfo(nullptr)) << "the drag image ended";
}

// ---------------------------------------------------------------------------
// Files from the shell

TEST_F(DragDropTest, WideAndNarrowFileListsInsertTheSame) {
  // The second path holds a four-byte UTF-8 sequence, so the wide list needs a surrogate pair for
  // it and the reader must rebuild it exactly.
  const std::vector<std::string> paths = {"/photos/k\xC5\x99\xC3\xAD\xC5\xBE.jpg",
                                          "/photos/\xF0\x9F\x8C\x84 west.jpg"};
  for (const std::string& path : paths) m_host.answers[path] = {0, 320, 240};
  struct Case {
    bool wide;
    int cell;
  };
  // The narrow list is dropped on cell 0 and the wide one on cell 8, so both results can be
  // checked in the same grid.
  for (const Case c : {Case{false, 0}, Case{true, 8}}) {
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, MakeFileDropBlock(paths, c.wide));
    // Plays a drag that enters from outside the grid, offering only copy.
    ExternalDrag drag(source, DROPEFFECT_COPY);
    drag.MoveTo(CellPoint(c.cell));
    drag.Drop(CellPoint(c.cell));
    Pump();
  }
  // The loads are compared as UTF-8 in drop order, so the wide list must come back byte for byte
  // like the narrow one.
  EXPECT_EQ(m_host.loads, (std::vector<std::string>{paths[0], paths[1], paths[0], paths[1]}));
  EXPECT_EQ(Contents(), (std::map<int, std::string>{
                            {0, paths[0]}, {1, paths[1]}, {8, paths[0]}, {9, paths[1]}}));
}

TEST_F(DragDropTest, HoveringShowsCopyForFilesAndMoveForCellsOverACellAndTheHighlightFollows) {
  std::vector<DWORD> shown;
  // Records every effect the grid reports while hovering, including the one for the drop.
  m_responder.onEffect = [&](HWND, POINT, DWORD effect) { shown.push_back(effect); };
  COleDataSource files;
  files.CacheGlobalData(CF_HDROP, MakeFileDropBlock({"a.jpg"}, false));
  {
    ExternalDrag drag(files, DROPEFFECT_COPY);
    EXPECT_EQ(drag.MoveTo(CellPoint(3)), DROPEFFECT_COPY);
    EXPECT_EQ(ItemsWith(LVIS_DROPHILITED), (std::vector<int>{3}));
    // Only cell drags build a drag image; a file hover must leave none.
    EXPECT_FALSE(GetDragImageInfo(nullptr)) << "files show no drag image";
    EXPECT_EQ(drag.MoveTo(CellPoint(6)), DROPEFFECT_COPY);
    EXPECT_EQ(ItemsWith(LVIS_DROPHILITED), (std::vector<int>{6}));
    // A point inside the grid but on no cell refuses the drop and clears the highlight.
    EXPECT_EQ(drag.MoveTo(EmptyPoint()), DROPEFFECT_NONE);
    EXPECT_TRUE(ItemsWith(LVIS_DROPHILITED).empty());
    EXPECT_EQ(drag.MoveTo(CellPoint(2)), DROPEFFECT_COPY);
    EXPECT_EQ(drag.MoveTo(Outside()), DROPEFFECT_NONE);
    EXPECT_TRUE(ItemsWith(LVIS_DROPHILITED).empty()) << "leaving the grid takes the highlight";
    // Released outside: no drop, nothing inserted.
    EXPECT_EQ(drag.Drop(Outside()), DROPEFFECT_NONE);
  }
  EXPECT_TRUE(m_host.loads.empty());
  // With DROPEFFECT_COPY as 1 and DROPEFFECT_NONE as 0, the six values are: cells 3 and 6, the
  // empty point, cell 2, outside, and the drop outside.
  EXPECT_EQ(shown, (std::vector<DWORD>{1, 1, 0, 1, 0, 0}));

  COleDataSource cells;
  // The cell format holding only the terminator is still cell data, so hovering a cell offers a
  // move.
  cells.CacheGlobalData(kCellDragFormat, BlockOf(Words({-1})));
  ExternalDrag drag(cells, DROPEFFECT_MOVE);
  EXPECT_EQ(drag.MoveTo(CellPoint(4)), DROPEFFECT_MOVE);
  // Data in neither format shows nothing anywhere.
  COleDataSource other;
  // A private format the grid reads neither as files nor as cells.
  other.CacheGlobalData(CF_PRIVATEFIRST + 7, BlockOf({1, 2, 3}));
  // Ends the first drag before the second enters the same target.
  drag.Leave();
  ExternalDrag strange(other, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(strange.MoveTo(CellPoint(4)), DROPEFFECT_NONE);
}

// ---------------------------------------------------------------------------
// The drag image

TEST_F(DragDropTest, TheDragImageStacksTheThumbnailsEightPixelsApartWithTheFirstOnTop) {
  Place({0});                 // 320 x 240: a landscape thumbnail
  Place({1}, 240, 320);       // a portrait one
  Repaint();
  Select({0, 1});
  // The thumbnail sizes, read after the repaint has built them.
  int w[2];
  int h[2];
  for (int i = 0; i < 2; ++i) Grid().GetRecord(i)->GetThumbnailSize(&w[i], &h[i]);
  // Checks that the landscape thumbnail came out wider than the portrait one, as placed.
  ASSERT_GT(w[0], w[1]);
  // The second thumbnail is offset 8 pixels right and down, so the image spans whichever edge
  // reaches further. For example, widths 60 and 45 give max(60, 53) = 60.
  const int width = std::max(w[0], w[1] + 8);
  const int height = std::max(h[0], h[1] + 8);

  std::vector<unsigned char> before;
  int beforeWidth = 0;
  int beforeHeight = 0;
  RECT area{};
  // The screen before the drag, for the transparency check below.
  ASSERT_TRUE(CaptureScreenArea(m_dialog.m_hWnd, &area, &beforeWidth, &beforeHeight, &before));

  bool looked = false;
  // Inspects the first idle only, then ends the drag with Escape.
  m_responder.onDragIdle = [&] {
    if (looked) return false;
    looked = true;
    DragImageInfo info;
    EXPECT_TRUE(GetDragImageInfo(&info));
    EXPECT_TRUE(info.shown);
    EXPECT_EQ(info.size.cx, width);
    EXPECT_EQ(info.size.cy, height);
    // The hot spot is the centre of the first, topmost thumbnail.
    EXPECT_EQ(info.hotspot.x, w[0] / 2);
    EXPECT_EQ(info.hotspot.y, h[0] / 2);
    // The hot spot sits at the pointer, placed from the grid window's corner.
    RECT gridWindow;
    GetWindowRect(GridWindow(), &gridWindow);
    // lastPointX and lastPointY are the pointer in the grid window's coordinates, so adding the
    // window's screen corner gives the screen position.
    EXPECT_EQ(info.screenTopLeft.x,
              gridWindow.left + Grid().dropTarget.lastPointX - info.hotspot.x);
    EXPECT_EQ(info.screenTopLeft.y, gridWindow.top + Grid().dropTarget.lastPointY - info.hotspot.y);

    RECT shotArea{};
    int shotWidth = 0;
    int shotHeight = 0;
    std::vector<unsigned char> shot;
    EXPECT_TRUE(CaptureScreenArea(m_dialog.m_hWnd, &shotArea, &shotWidth, &shotHeight, &shot));
    // Turns a point in drag-image coordinates into a pixel of a capture that is shotWidth pixels
    // wide and 3 bytes per pixel.
    auto pixel = [&](const std::vector<unsigned char>& picture, int x, int y) {
      const int px = info.screenTopLeft.x - shotArea.left + x;
      const int py = info.screenTopLeft.y - shotArea.top + y;
      return &picture[(static_cast<std::size_t>(py) * shotWidth + px) * 3];
    };
    // The thumbnail's own pixels, from the bits kept in bitmap layout.
    auto thumbnail = [&](int cell, int x, int y) {
      const ImageRecord* record = Grid().GetRecord(cell);
      // Bitmap rows are padded to a multiple of 4 bytes and stored bottom up in BGR order. For
      // example, a width of 45 gives 135 bytes, rounded up to 136.
      const std::size_t stride = (3 * static_cast<std::size_t>(w[cell]) + 3) & ~std::size_t{3};
      const unsigned char* bgr =
          record->thumbnailBits + static_cast<std::size_t>(h[cell] - 1 - y) * stride + 3 * x;
      return std::vector<unsigned char>{bgr[2], bgr[1], bgr[0]};
    };
    auto at = [&](int x, int y) {
      const unsigned char* p = pixel(shot, x, y);
      return std::vector<unsigned char>{p[0], p[1], p[2]};
    };
    const std::vector<unsigned char> white(kWhite, kWhite + 3);
    // The first thumbnail on top, its last row and column white (the frame).
    EXPECT_EQ(at(w[0] / 2, h[0] / 2), thumbnail(0, w[0] / 2, h[0] / 2));
    EXPECT_EQ(at(1, 1), thumbnail(0, 1, 1));
    EXPECT_EQ(at(w[0] / 2, h[0] - 1), white);
    EXPECT_EQ(at(w[0] - 1, h[0] / 2), white);
    // The second 8 pixels right and down, showing below the first.
    EXPECT_EQ(at(8 + w[1] / 2, h[0] + 1), thumbnail(1, w[1] / 2, h[0] + 1 - 8));
    EXPECT_EQ(at(8 + w[1] / 2, 8 + h[1] - 1), white);
    // Where no thumbnail is, the drag image is transparent: the picture
    // shows what was there before the drag (the frames' left and top lines
    // included, which lie outside every thumbnail).
    EXPECT_EQ(shotWidth, beforeWidth);
    // Sample points that the expected layout leaves outside both thumbnails.
    for (POINT p : {POINT{2, h[0] + 3}, POINT{7, h[0] + 2}, POINT{width - 1, 0}}) {
      const unsigned char* now = pixel(shot, p.x, p.y);
      const unsigned char* was = pixel(before, p.x, p.y);
      EXPECT_TRUE(std::equal(now, now + 3, was)) << p.x << "," << p.y;
    }
    PostKey(VK_ESCAPE);
    return true;
  };
  // Held over an empty cell, whose highlight stays within its icon.
  PostMouseButton(MouseButton::kLeft, true, CellPoint(0));
  PostMouseMove(CellPoint(10));
  Pump();
  EXPECT_TRUE(looked);
}

// ---------------------------------------------------------------------------
// Automatic scrolling

TEST_F(DragDropTest, RestingInTheBottomBandScrollsOnceAnIntervalAfterAQuarterSecond) {
  Grid().SetGridSize(4, 4, false, true);  // large cells: taller than the grid
  Pump();
  Place({0});
  Click(0);
  RECT client;
  GetClientRect(GridWindow(), &client);
  // Four pixels above the client bottom, in the band that triggers scrolling, given in screen
  // coordinates as posted input needs.
  POINT band{client.right / 2, client.bottom - 4};
  ClientToScreen(GridWindow(), &band);

  std::vector<DWORD> scrolledAt;
  bool done = false;
  m_responder.onDragIdle = [&] {
    if (done) return false;
    done = true;
    // Time is advanced by hand with AdvanceTickCount, so the loop below sets every tick the grid
    // sees.
    const DWORD entered = GetTickCount();
    POINT origin{};
    Grid().GetOrigin(&origin);
    // Sixty steps of kTickStep each, recording the elapsed time of every step in which the
    // vertical origin changed.
    for (int step = 0; step < 60; ++step) {
      AdvanceTickCount(kTickStep);
      POINT now{};
      Grid().GetOrigin(&now);
      if (now.y != origin.y) scrolledAt.push_back(GetTickCount() - entered);
      origin = now;
    }
    PostKey(VK_ESCAPE);
    return true;
  };
  PostMouseButton(MouseButton::kLeft, true, CellPoint(0));
  PostMouseMove(band);
  Pump();
  // At least three scrolls within the sixty steps.
  ASSERT_GE(scrolledAt.size(), 3u);
  // The first scroll comes in the single step right after 200 ms plus one scroll interval.
  EXPECT_GT(scrolledAt.front(), 200u + COleDropTarget::nScrollInterval);
  EXPECT_LE(scrolledAt.front(), 200u + COleDropTarget::nScrollInterval + kTickStep);
  for (std::size_t k = 1; k < scrolledAt.size(); ++k) {
    // Scrolls repeat only after more than one interval.
    EXPECT_GT(scrolledAt[k] - scrolledAt[k - 1], COleDropTarget::nScrollInterval);
  }
}

// ---------------------------------------------------------------------------
// Data that did not come from this grid

TEST_F(DragDropTest, CellDataThatNamesNoCellOfThisGridIsIgnoredWhole) {
  // Images in cells 3 and 10 of the 4 x 4 grid; then the grid shrinks to
  // 2 x 2, which keeps pool entry 10 hidden.
  Place({5, 10});
  // Shrinks the grid after placing, so entries beyond the four visible cells stay in the pool but
  // hidden.
  Grid().SetGridSize(2, 2, false, false);
  Pump();
  // A snapshot of every pool path, with a null path recorded as the empty string.
  std::vector<std::string> pool;
  for (unsigned k = 0; k < kCellPoolSize; ++k) {
    pool.push_back(Grid().pool[k]->path != nullptr ? Grid().pool[k]->path : "");
  }
  const std::vector<unsigned char> megabyteOfZeros(1 << 20, 0);
  // Every word reads as 0x01010101, a far index with no terminator.
  const std::vector<unsigned char> megabyteOfOnes(1 << 20, 0x01);
  // Each case must leave every pool entry's path, hidden ones included, exactly as it was: a drop
  // is never taken in part.
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"an index beyond the grid (a hidden pool entry)", Words({10, -1})},
      {"a far index", Words({100000, -1})},
      {"a negative index", Words({-7, -1})},
      {"decreasing indices", Words({3, 1, -1})},
      {"the same index twice", Words({3, 3, -1})},
      {"no terminator", Words({3})},
      {"a size that is not a multiple of 4", {3, 0, 0, 0, 0xFF, 0xFF}},
      {"1 MB of zeros", megabyteOfZeros},
      {"1 MB of ones", megabyteOfOnes},
      {"nothing at all", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    COleDataSource source;
    source.CacheGlobalData(kCellDragFormat, BlockOf(c.bytes));
    ExternalDrag drag(source, DROPEFFECT_MOVE);
    drag.MoveTo(CellPoint(1));
    drag.Drop(CellPoint(1));
    Pump();
    for (unsigned k = 0; k < kCellPoolSize; ++k) {
      const char* path = Grid().pool[k]->path;
      EXPECT_EQ(path != nullptr ? path : "", pool[k]) << "pool entry " << k;
    }
    EXPECT_TRUE(m_dialog.shownStrings.empty());
  }
}

TEST_F(DragDropTest, AFileListThatReachesPastItsBlockInsertsNothing) {
  m_host.answers["a.jpg"] = {0, 320, 240};
  // Builds a 20-byte DROPFILES header: the offset of the name list in the first four bytes,
  // little-endian, and the wide flag at byte 16.
  auto head = [](std::uint32_t offset, bool wide) {
    std::vector<unsigned char> bytes(20, 0);
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned char>(offset >> (8 * b));
    bytes[16] = wide ? 1 : 0;
    return bytes;
  };
  // Appends the name list after the header.
  auto with = [](std::vector<unsigned char> bytes, const std::string& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"an offset past the end", with(head(4000, false), std::string("a.jpg\0\0", 7))},
      {"an offset far past the end", with(head(0xFFFFFFF0u, false), std::string("a.jpg\0\0", 7))},
      {"no final empty name", with(head(20, false), std::string("a.jpg\0", 6))},
      {"no terminator at all", with(head(20, false), "a.jpg")},
      // "a.jpg", its NUL, and half of the closing empty name.
      {"an odd-length wide list", with(head(20, true), std::string("a\0.\0j\0p\0g\0\0\0\0", 13))},
      {"a wide list without its empty name", with(head(20, true), std::string("a\0\0\0", 4))},
      {"shorter than its head", {20, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, BlockOf(c.bytes));
    ExternalDrag drag(source, DROPEFFECT_COPY);
    drag.MoveTo(CellPoint(1));
    drag.Drop(CellPoint(1));
    Pump();
    // No load may start and no highlight may remain after a list that is refused.
    EXPECT_TRUE(m_host.loads.empty());
    EXPECT_TRUE(ItemsWith(LVIS_DROPHILITED).empty());
  }
}

// The readers on their own, for what the drops above cannot show.
TEST(DragData, CellIndicesAreReadUpToTheFirstTerminator) {
  std::vector<std::int32_t> indices;
  const std::vector<unsigned char> tail = Words({2, 5, -1, -1, -1});
  // 16 is the cell count: indices must be below it, and reading stops at the first -1, so the
  // later ones are never read.
  ASSERT_TRUE(ReadCellIndices(tail.data(), tail.size(), 16, &indices));
  EXPECT_EQ(indices, (std::vector<std::int32_t>{2, 5}));
  // With 5 cells only 0 to 4 exist, so index 5 fails the whole read.
  EXPECT_FALSE(ReadCellIndices(tail.data(), tail.size(), 5, &indices)) << "5 is beyond 5 cells";
  // A failed read leaves the output empty, not holding the 2 read before it.
  EXPECT_TRUE(indices.empty());
}

TEST(DragData, FileListsComeOutAsInsertionLists) {
  std::string list;
  HGLOBAL block = MakeFileDropBlock({"a", "\xC3\xA9", "\xF0\x9F\x8C\x84"}, true);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  ASSERT_TRUE(ReadFileDropList(bytes, GlobalSize(block), &list));
  // Each name is followed by a NUL and the list ends with one more: 1+1 + 2+1 + 4+1 + 1 = 11
  // bytes.
  EXPECT_EQ(list, std::string("a\0\xC3\xA9\0\xF0\x9F\x8C\x84\0\0", 11));
  GlobalUnlock(block);
  GlobalFree(block);
  // An unpaired surrogate becomes U+FFFD.
  std::vector<unsigned char> lone(20, 0);
  // The header points at byte 20, where the names start, and byte 16 marks the list wide.
  lone[0] = 20;
  lone[16] = 1;
  for (unsigned char b : {0x00, 0xD8, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00}) lone.push_back(b);
  ASSERT_TRUE(ReadFileDropList(lone.data(), lone.size(), &list));
  // Three bytes for U+FFFD, then 'A', then the two closing NULs: 6 bytes.
  EXPECT_EQ(list, std::string("\xEF\xBF\xBD" "A\0\0", 6));
}

}  // namespace
