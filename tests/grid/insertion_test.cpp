// Insertion of files into cells through the host: loading, the 16-image
// limit, failures, the placement of the loaded images and the grid size for
// the host's file list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/projection.h"
#include "platform/cursor.h"
#include "tests/grid/grid_fixture.h"

namespace {

using testing_grid::GridTest;
using testing_grid::HostAnswer;
using testing_grid::TestImage;

// Adds helpers to GridTest for building file names, inserting through the host's file-list entry,
// reading back each item's path and the dialog's posted string ids, and emptying the pool between
// cases.
class InsertionTest : public GridTest {
 protected:
  // Builds prefix plus 0 up to count - 1: Names(3) gives f0, f1, f2 and Names(2, "new") gives
  // new0, new1.
  static std::vector<std::string> Names(int count, const std::string& prefix = "f") {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) names.push_back(prefix + std::to_string(k));
    return names;
  }
  // The pointers borrow the strings' buffers, so paths must stay alive until Grid().InsertPaths
  // returns; Pump then dispatches whatever the insertion left queued, so the checks see its
  // effects.
  void InsertPaths(int start, const std::vector<std::string>& paths) {
    std::vector<const char*> pointers;
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    Grid().InsertPaths(start, static_cast<int>(pointers.size()), pointers.data());
    Pump();
  }
  // One path per item, in item order, across all GetItemCount items, so empty cells appear here
  // too.
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (int item = 0; item < Grid().GetItemCount(); ++item) paths.push_back(PathIn(item));
    return paths;
  }
  // String ids the dialog recorded as shown, in order; these are kept apart from
  // ShownMessageBoxes, so a test can expect one and not the other.
  const std::vector<UINT>& Posted() { return m_dialog.shownStrings; }
  // Empties every record of the pool, shown or not.
  void ClearPool() {
    // Runs over poolSize rather than the item count, so each case that calls it starts with no
    // image anywhere.
    for (unsigned k = 0; k < Grid().poolSize; ++k) Grid().pool[k]->Release();
  }
};

// Twenty files dropped on cell 3: the seventeenth load shows there is no room, and files 17 to 19
// are never loaded.
TEST_F(InsertionTest, TwentyFilesFillAllSixteenCellsAfterSeventeenLoads) {
  const std::vector<std::string> files = Names(20);
  Insert(3, files);
  EXPECT_EQ(m_host.loads, std::vector<std::string>(files.begin(), files.begin() + 17));
  EXPECT_EQ(m_host.releases, 17) << "the seventeenth is loaded, released and dropped";
  // Every host image handed out was released again, including those whose pixels were kept.
  EXPECT_EQ(m_host.outstanding, 0);
  EXPECT_EQ(Paths(), std::vector<std::string>(files.begin(), files.begin() + 16));
  EXPECT_EQ(Posted(), (std::vector<UINT>{IDS_TOO_MANY_IMAGES}));
  EXPECT_EQ(ItemsWith(LVIS_SELECTED).size(), 16u);
  // A run of 16 starting at 3 would pass cell 15, so it starts at 16 - 16 = 0.
  EXPECT_EQ(ItemsWith(LVIS_FOCUSED), (std::vector<int>{0})) << "the run was shifted back";
  EXPECT_TRUE(ShownMessageBoxes().empty());
}

// Code 1 from the host for b.jpg brings up one box naming it and ends the insertion, so c.jpg is
// never loaded and a.jpg keeps cell 0.
TEST_F(InsertionTest, AFailingFileIsNamedOnceAndStopsTheRest) {
  m_host.answers["b.jpg"] = {1};
  Insert(0, {"a.jpg", "b.jpg", "c.jpg"});
  EXPECT_EQ(m_host.loads, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  const MessageBoxInfo& box = ShownMessageBoxes()[0];
  // The loaded text, a blank line, then the failing path in quotes.
  EXPECT_EQ(box.text, "Zvolený soubor nemůže být vložen.\n\n'b.jpg'");
  EXPECT_EQ(box.caption, "Davuvuvu 2V");
  EXPECT_EQ(box.type, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(box.owner, m_dialog.m_hWnd) << "owned through the grid's window";
  EXPECT_EQ(Occupied(), (std::vector<int>{0}));
  EXPECT_EQ(PathIn(0), "a.jpg");
  EXPECT_TRUE(Posted().empty());
}

// Codes 4 and 5 end the insertion after the file that returned them, with no box and no posted id;
// each pass clears the pool and the load list, and overwrites the answer for stop.jpg.
TEST_F(InsertionTest, StopCodesEndTheInsertionSilently) {
  for (int code : {4, 5}) {
    ClearPool();
    m_host.loads.clear();
    m_host.answers["stop.jpg"] = {code};
    Insert(4, {"a.jpg", "stop.jpg", "c.jpg"});
    EXPECT_EQ(m_host.loads, (std::vector<std::string>{"a.jpg", "stop.jpg"})) << code;
    EXPECT_EQ(Occupied(), (std::vector<int>{4})) << code;
    EXPECT_TRUE(ShownMessageBoxes().empty()) << code;
    EXPECT_TRUE(Posted().empty()) << code;
  }
}

// Each answer gives the code, width, height, two floats and the model text; the record must hold
// the copied pixels, the path and the angle that ComputeAngleOfView gives from the same five
// values.
TEST_F(InsertionTest, ARecordHoldsThePixelsPathAndAngleOfTheLoadedFile) {
  m_host.answers["/pictures/IMG 0001.JPG"] = {0, 6, 5, 5.8f, 7.66f, "model"};
  m_host.answers["/pictures/coded.jpg"] = {0, 8, 6, 0.0f, 0.0f, "TQ7A"};
  Insert(0, {"/pictures/IMG 0001.JPG", "/pictures/coded.jpg"});
  const ImageRecord& record = *Grid().GetRecord(0);
  ASSERT_TRUE(record.HasImage());
  EXPECT_EQ(record.image.width, 6);
  EXPECT_EQ(record.image.height, 5);
  // Packed rows with no padding: 6 x 5 pixels x 3 bytes = 90.
  EXPECT_EQ(record.image.byteSize, 6u * 5u * 3u);
  // The host's pixels, copied in order (the first file loaded is seed 1).
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Offset of x = 2, y = 1, c = 0 is (1 * 6 + 2) * 3 = 24.
        ASSERT_EQ(record.image.pixels[(y * 6 + x) * 3 + c], TestImage::PixelByte(1, x, y, c));
      }
    }
  }
  EXPECT_STREQ(record.path, "/pictures/IMG 0001.JPG");
  EXPECT_EQ(record.angleOfView, ComputeAngleOfView(6, 5, 5.8f, 7.66f, "model"));
  EXPECT_EQ(Grid().GetRecord(1)->angleOfView, ComputeAngleOfView(8, 6, 0.0f, 0.0f, "TQ7A"));
  // With both floats zero, the model text alone still yields a nonzero angle.
  EXPECT_NE(Grid().GetRecord(1)->angleOfView, 0.0f);
}

TEST_F(InsertionTest, TheCameraModelBufferIsEmptyWhenTheHostGetsIt) {
  // A host that leaves the buffer alone must not make the model of the
  // previous file count for this one.
  m_host.answers["first.jpg"] = {0, 4, 3, 0.0f, 0.0f, "TQ7A"};
  Insert(0, {"first.jpg", "second.jpg"});
  // One entry per load, taken as the host entered it.
  ASSERT_EQ(m_host.modelsOnEntry.size(), 2u);
  EXPECT_EQ(m_host.modelsOnEntry[0], "");
  EXPECT_EQ(m_host.modelsOnEntry[1], "");
  // Nothing of TQ7A carried over, so with zero floats the second record's angle stays 0.
  EXPECT_EQ(Grid().GetRecord(1)->angleOfView, 0.0f);
}

TEST_F(InsertionTest, AModelTextFillingTheWholeBufferIsCutAtItsEnd) {
  m_host.answers["long.jpg"] = {0, 4, 3, 0.0f, 0.0f, "TQ7AAAAAAAAAAAAAAAAA"};
  Insert(0, {"long.jpg"});
  // A model text as long as the buffer does not make the load fail.
  EXPECT_TRUE(Grid().GetRecord(0)->HasImage());
}

TEST_F(InsertionTest, FilesReplaceWhatTheirCellsHeldAndEndSelectedWithTheFirstFocused) {
  struct Case {
    int start;
    std::vector<int> before;  // cells holding images first
    int files;
    std::vector<int> placed;  // cells of the new images, in file order
  };
  // Starting at 15, three files fit only from 16 - 3 = 13; starting at 10, six files end exactly
  // on cell 15 with no shift.
  const Case cases[] = {
      {15, {}, 3, {13, 14, 15}},   // dropped on the last cell: shifted back
      {5, {5, 6}, 2, {5, 6}},      // replacing both images
      {0, {}, 5, {0, 1, 2, 3, 4}},
      {10, {0}, 6, {10, 11, 12, 13, 14, 15}},  // exactly to the end
  };
  for (const Case& c : cases) {
    ClearPool();
    // Each old image is inserted alone, so it is selected first; the later insertion must clear
    // that, since only the new cells may end selected.
    for (int cell : c.before) Insert(cell, {"old" + std::to_string(cell)});
    const std::vector<std::string> files = Names(c.files, "new");
    Insert(c.start, files);
    for (std::size_t k = 0; k < c.placed.size(); ++k) {
      EXPECT_EQ(PathIn(c.placed[k]), files[k]) << "start " << c.start << " file " << k;
    }
    EXPECT_EQ(ItemsWith(LVIS_SELECTED), c.placed) << "start " << c.start;
    EXPECT_EQ(ItemsWith(LVIS_FOCUSED), (std::vector<int>{c.placed[0]}));
    EXPECT_TRUE(ItemsWith(LVIS_DROPHILITED).empty());
  }
  // No host image stays unreleased across all four cases.
  EXPECT_EQ(m_host.outstanding, 0);
}

// An empty list loads nothing, yet still drops the focus and selection of the earlier insertion;
// cell 0 keeps its image.
TEST_F(InsertionTest, AnEmptyListLoadsNothingButClearsSelectionAndFocus) {
  Insert(0, {"a"});
  ASSERT_FALSE(ItemsWith(LVIS_FOCUSED).empty());
  Insert(2, {});
  EXPECT_TRUE(ItemsWith(LVIS_FOCUSED).empty());
  EXPECT_TRUE(ItemsWith(LVIS_SELECTED).empty());
  EXPECT_EQ(Occupied(), (std::vector<int>{0}));
}

TEST_F(InsertionTest, WithRoomForAllEachCellIsPaintedBeforeTheNextFileLoads) {
  std::vector<std::vector<int>> paintedAtLoad;
  // Records which cells were painted at the moment each file starts to load.
  m_host.onLoad = [&](const std::string&) {
    paintedAtLoad.push_back(m_dialog.m_grid.paintedItems);
  };
  m_host.answers["bad"] = {1};
  m_dialog.m_grid.paintedItems.clear();
  Insert(2, {"a", "b", "c"});
  ASSERT_EQ(paintedAtLoad.size(), 3u);
  // Cells are painted one by one as they are filled: none before the first load, cell 2 before the
  // second, cells 2 and 3 before the third.
  EXPECT_EQ(paintedAtLoad[0], std::vector<int>{});
  EXPECT_EQ(paintedAtLoad[1], (std::vector<int>{2}));
  EXPECT_EQ(paintedAtLoad[2], (std::vector<int>{2, 3}));

  // Without room for all, the images are placed together at the end.
  paintedAtLoad.clear();
  m_dialog.m_grid.paintedItems.clear();
  // From 14, three files do not fit, so they go to 13..15, and nothing is painted by the time the
  // third file loads.
  Insert(14, {"d", "e", "f"});
  ASSERT_EQ(paintedAtLoad.size(), 3u);
  EXPECT_TRUE(paintedAtLoad[2].empty());
  EXPECT_EQ(Occupied(), (std::vector<int>{2, 3, 4, 13, 14, 15}));
}

// After b fails, only cell 1 is taken, with no cell kept empty for b; the second insertion
// replaces cell 1 and fills cell 2.
TEST_F(InsertionTest, AFailedFileLeavesNoHoleWhenPlacingAtOnce) {
  m_host.answers["b"] = {1};
  m_responder.onBox = [](const MessageBoxInfo&) { return IDOK; };
  Insert(1, {"a", "b", "c"});
  EXPECT_EQ(Occupied(), (std::vector<int>{1}));
  Insert(1, {"x", "y"});
  EXPECT_EQ(Occupied(), (std::vector<int>{1, 2}));
}

// The callback catches the cursor mid-load; once the insertion returns, the earlier cursor is
// back.
TEST_F(InsertionTest, TheWaitCursorShowsForTheWholeInsertion) {
  HCURSOR during = nullptr;
  m_host.onLoad = [&](const std::string&) { during = GetCursor(); };
  const HCURSOR before = GetCursor();
  Insert(0, {"a"});
  EXPECT_EQ(during, LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(GetCursor(), before);
}

TEST_F(InsertionTest, TheHostsFileListGrowsASmallerGridToHoldItsImages) {
  struct Size {
    unsigned columns, rows;
  };
  // Indexed by image count, so entry 0 is never read; the columns never fall below the rows and
  // cover the count, e.g. 5 gives 3 x 2, 10 gives 4 x 3 and 13 gives 4 x 4.
  const Size expected[17] = {{0, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 2}, {3, 2}, {3, 2},
                             {3, 3}, {3, 3}, {3, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 4},
                             {4, 4}, {4, 4}, {4, 4}};
  for (int n = 1; n <= 16; ++n) {
    unsigned columns = 0;
    unsigned rows = 0;
    GridSizeForCount(n, &columns, &rows);
    EXPECT_EQ(columns, expected[n].columns) << n;
    EXPECT_EQ(rows, expected[n].rows) << n;

    // Reset to 1 x 1 with an empty pool, so every count has to grow the grid.
    Grid().SetGridSize(1, 1, false, false);
    ClearPool();
    InsertPaths(0, Names(n));
    EXPECT_EQ(Grid().columns, expected[n].columns) << n;
    EXPECT_EQ(Grid().rows, expected[n].rows) << n;
    EXPECT_EQ(static_cast<int>(Occupied().size()), n) << n;
  }
  // Counts past 16 stay at 4 x 4.
  for (int n : {17, 20}) {
    unsigned columns = 0;
    unsigned rows = 0;
    GridSizeForCount(n, &columns, &rows);
    EXPECT_EQ(columns, 4u);
    EXPECT_EQ(rows, 4u);
  }
}

// Unlike a drop, the host's file list leaves the earlier selection of cell 9 in place and adds the
// new cells to it.
TEST_F(InsertionTest, TheHostsFileListFillsCellsFromTheFirstOfAFreshGrid) {
  Grid().SetItemState(9, LVIS_SELECTED, LVIS_SELECTED);
  InsertPaths(0, Names(5));
  EXPECT_EQ(Occupied(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Grid().columns, 4u) << "a 4 x 4 grid does not need to grow";
  EXPECT_EQ(ItemsWith(LVIS_SELECTED), (std::vector<int>{0, 1, 2, 3, 4, 9}))
      << "the selection stays, the new images join it";
}

TEST_F(InsertionTest, MoreLoadedImagesThanCellsKeepTheFirstAndReportOnce) {
  // The host's list: five images need 3 x 2 cells; a 4 x 1 grid is a row
  // short, so it is given exactly 3 x 2.
  Grid().SetGridSize(4, 1, false, false);
  InsertPaths(0, Names(5));
  EXPECT_EQ(Grid().columns, 3u);
  EXPECT_EQ(Grid().rows, 2u);
  EXPECT_EQ(Occupied().size(), 5u);

  // Dropped on a 2 x 2 grid, six files: four cells, message 105 once for the
  // two left over, which are freed.
  Grid().SetGridSize(2, 2, false, false);
  ClearPool();
  // A drop does not resize the grid: only g0 to g3 fit the 2 x 2 cells.
  Insert(0, Names(6, "g"));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"g0", "g1", "g2", "g3"}));
  EXPECT_EQ(Posted(), (std::vector<UINT>{IDS_TOO_MANY_IMAGES}));
  EXPECT_EQ(m_host.outstanding, 0);
}

// With no host, the first file already fails, so two files give a single box and no image.
TEST_F(InsertionTest, WithoutAHostEveryFileFailsWithTheMessage) {
  TheStitchApp().m_pHost = nullptr;
  Insert(0, {"a", "b"});
  EXPECT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_TRUE(Occupied().empty());
}

// Code 0 with a zero size counts as a failure: the host image is released, one box is shown, and
// next is never loaded.
TEST_F(InsertionTest, AHostImageWithoutASizeFailsLikeAFileThatCannotLoad) {
  m_host.answers["empty"] = {0, 0, 0};
  Insert(0, {"empty", "next"});
  EXPECT_EQ(m_host.loads, (std::vector<std::string>{"empty"}));
  EXPECT_EQ(m_host.releases, 1);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_TRUE(Occupied().empty());
}

}  // namespace
