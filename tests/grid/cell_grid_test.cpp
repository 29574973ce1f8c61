// The cell grid as a person uses it: clicks, keys with modifiers, right
// clicks and the context menu, the properties dialog and the browse command.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/projection.h"
#include "tests/grid/grid_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_grid::GridTest;

class CellGridTest : public GridTest {
 protected:
  // Fills the given cells with images named "cellN".
  void Fill(std::initializer_list<int> items) {
    for (int item : items) Insert(item, {"cell" + std::to_string(item)});
  }
  // The texts of the items of the last menu shown, grayed ones marked "~".
  std::vector<std::string> LastMenuItems() {
    std::vector<std::string> texts;
    if (ShownMenus().empty()) return texts;
    for (const MenuItemInfo& item : ShownMenus().back().items) {
      if (item.separator) {
        texts.push_back("-");
      } else {
        texts.push_back((item.grayed ? "~" : "") + item.text);
      }
    }
    return texts;
  }
  // Chooses command id in every menu shown.
  void ChooseInMenus(UINT id) {
    m_responder.onMenu = [id](const MenuInfo&) { return id; };
  }
  // Records the properties dialogs opened, with their three texts, and
  // closes each with Esc.
  struct PropertiesShown {
    std::string location, angle, size;
  };
  void WatchProperties(std::vector<PropertiesShown>* shown) {
    m_responder.onDialog = [shown](HWND dialog, UINT templateId) {
      if (templateId == IDD_PROPERTIES) {
        shown->push_back({GetWindowTextString(GetDlgItem(dialog, IDC_PROPERTY_LOCATION)),
                          GetWindowTextString(GetDlgItem(dialog, IDC_PROPERTY_ANGLE)),
                          GetWindowTextString(GetDlgItem(dialog, IDC_PROPERTY_SIZE))});
      }
      PostKey(VK_ESCAPE);
    };
  }
};

TEST_F(CellGridTest, TheGridIsFourByFourCellsOverThePoolRowMajor) {
  ASSERT_EQ(Grid().GetItemCount(), 16);
  EXPECT_EQ(Grid().columns, 4u);
  EXPECT_EQ(Grid().rows, 4u);
  EXPECT_EQ(Grid().poolSize, 16u);
  for (int item = 0; item < 16; ++item) {
    EXPECT_EQ(Grid().GetRecord(item), Grid().pool[item]) << item;
  }
  EXPECT_EQ(Grid().GetRecord(16), nullptr);
  EXPECT_EQ(Grid().GetRecord(-1), nullptr);

  // The pool is made once.
  ImageRecord* first = Grid().pool[0];
  EXPECT_FALSE(Grid().RegisterDropTarget());
  EXPECT_EQ(Grid().pool[0], first);
  EXPECT_EQ(Grid().dropTarget.RegisteredWindow(), GridWindow());
}

TEST_F(CellGridTest, CellOptionsSetTheCellSizeGapsAndPlaces) {
  struct Case {
    bool noGaps;
    bool large;
    RECT icon5;  // icon rectangle of row 1, column 1 (view = client coordinates)
    int gapX, gapY;
  };
  const int label = kListLabelHeight;
  const Case cases[] = {
      {false, false, {16 + 92, 8 + 92, 16 + 92 + 80, 8 + 92 + 60}, 12, 32},
      {false, true, {16 + 172, 8 + 152, 16 + 172 + 160, 8 + 152 + 120}, 12, 32},
      // Without gaps neighbours share a frame line: the pitch is the bounds
      // (icon and label) less one pixel.
      {true, false, {16 + 79, 8 + 60 + label - 1, 16 + 79 + 80, 8 + 60 + label - 1 + 60}, 0, 0},
      {true, true,
       {16 + 159, 8 + 120 + label - 1, 16 + 159 + 160, 8 + 120 + label - 1 + 120}, 0, 0},
  };
  for (const Case& c : cases) {
    Grid().SetGridSize(4, 4, c.noGaps, c.large);
    Pump();
    Grid().EnsureVisible(0, FALSE);
    POINT origin{};
    Grid().GetOrigin(&origin);
    RECT icon;
    ASSERT_TRUE(Grid().GetItemRect(5, &icon, LVIR_ICON));
    OffsetRect(&icon, origin.x, origin.y);
    EXPECT_TRUE(EqualRect(&icon, &c.icon5))
        << c.noGaps << c.large << ": " << icon.left << "," << icon.top << " " << icon.right
        << "," << icon.bottom;
    EXPECT_EQ(Grid().gapX, c.gapX);
    EXPECT_EQ(Grid().gapY, c.gapY);
    EXPECT_EQ(Grid().cellWidth, c.large ? 160 : 80);
    EXPECT_EQ(Grid().cellHeight, c.large ? 120 : 60);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(Grid().cellImageList->GetSafeHandle(), &cx, &cy));
    EXPECT_EQ(cx, Grid().cellWidth);
    EXPECT_EQ(cy, Grid().cellHeight);
  }
  EXPECT_EQ(LiveImageListCount(), 1) << "each new image list replaces the old one";
}

TEST_F(CellGridTest, AShrunkGridKeepsTheImagesOfItsHiddenCellsUntilItGrowsBack) {
  Fill({0, 3, 5, 15});
  Grid().SetGridSize(2, 2, false, false);
  ASSERT_EQ(Grid().GetItemCount(), 4);
  // Items 0..3 of a 2 x 2 grid are the pool's (0,0), (0,1), (1,0), (1,1).
  EXPECT_EQ(Occupied(), (std::vector<int>{0, 3}));
  EXPECT_EQ(PathIn(3), "cell5");
  Grid().SetGridSize(4, 4, false, false);
  EXPECT_EQ(Occupied(), (std::vector<int>{0, 3, 5, 15}));
  EXPECT_EQ(PathIn(15), "cell15");
}

TEST_F(CellGridTest, DeleteRemovesEverySelectedCellAndKeepsTheFocus) {
  Fill({0, 1, 2, 6});
  Click(1);
  CtrlClick(4);  // an empty cell among the selection
  CtrlClick(6);
  ASSERT_EQ(ItemsWith(LVIS_SELECTED), (std::vector<int>{1, 4, 6}));
  Keys({}, VK_DELETE);
  EXPECT_EQ(Occupied(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(ItemsWith(LVIS_SELECTED).empty());
  EXPECT_EQ(ItemsWith(LVIS_FOCUSED), (std::vector<int>{6}));
  EXPECT_EQ(m_host.outstanding, 0);
}

TEST_F(CellGridTest, CtrlASelectsEveryCellAndDeleteThenEmptiesTheGrid) {
  Fill({3, 9});
  Click(0);
  Keys({}, 'A');
  EXPECT_EQ(ItemsWith(LVIS_SELECTED), (std::vector<int>{0})) << "A alone selects nothing";
  Keys({VK_CONTROL}, 'A');
  EXPECT_EQ(ItemsWith(LVIS_SELECTED).size(), 16u) << "empty cells too";
  Keys({}, VK_DELETE);
  EXPECT_TRUE(Occupied().empty());
}

TEST_F(CellGridTest, KeysThatOpenTheMenuOrThePropertiesNeedTheirModifiers) {
  Fill({5});
  Click(5);
  std::vector<PropertiesShown> properties;
  WatchProperties(&properties);
  struct Case {
    WPARAM modifier;  // 0 for none
    WPARAM key;
    bool menu;
    bool dialog;
  };
  const Case cases[] = {
      {VK_MENU, VK_RETURN, false, true}, {0, VK_RETURN, false, false},
      {0, VK_APPS, true, false},         {VK_SHIFT, VK_F10, true, false},
      {0, VK_F10, false, false},         {VK_CONTROL, VK_F10, false, false},
  };
  for (const Case& c : cases) {
    ClearShownMenus();
    properties.clear();
    if (c.modifier == 0) {
      Keys({}, c.key);
    } else {
      Keys({c.modifier}, c.key);
    }
    EXPECT_EQ(ShownMenus().size(), c.menu ? 1u : 0u) << c.key;
    EXPECT_EQ(properties.size(), c.dialog ? 1u : 0u) << c.key;
    if (c.menu && !ShownMenus().empty()) {
      // From the keyboard, the menu opens at the centre of the focused icon.
      const POINT expected = CellPoint(5);
      EXPECT_EQ(ShownMenus().back().point.x, expected.x);
      EXPECT_EQ(ShownMenus().back().point.y, expected.y);
      EXPECT_EQ(ShownMenus().back().owner, GridWindow());
    }
  }
  EXPECT_EQ(Occupied(), (std::vector<int>{5}));
}

TEST_F(CellGridTest, TheContextMenuFitsTheSelectionAndGraysPropertiesUnlessOneImage) {
  Fill({0, 1});
  const std::vector<std::string> full = {"&Vlastnosti\tAlt+Enter", "-", "&Procházet",
                                         "&Vyřadit\tDel", "-", "&Zarovnat",
                                         "&Vybrat vše\tCtrl+A"};
  std::vector<std::string> grayed = full;
  grayed[0] = "~" + grayed[0];

  // A right click on an occupied cell selects it: one image, properties on.
  const POINT at = CellPoint(1);
  RightClick(at);
  ASSERT_EQ(ShownMenus().size(), 1u);
  EXPECT_EQ(LastMenuItems(), full);
  EXPECT_EQ(ShownMenus().back().point.x, at.x) << "at the pointer";
  EXPECT_EQ(ShownMenus().back().point.y, at.y);
  EXPECT_EQ(ShownMenus().back().owner, GridWindow());

  // Two images selected: grayed, although both cells hold images.
  Click(0);
  CtrlClick(1);
  RightClick(CellPoint(1));
  EXPECT_EQ(LastMenuItems(), grayed);

  // One selected cell without an image.
  RightClick(CellPoint(7));
  EXPECT_EQ(ItemsWith(LVIS_SELECTED), (std::vector<int>{7}));
  EXPECT_EQ(LastMenuItems(), grayed);

  // Nothing selected: the short menu.
  RightClick(EmptyPoint());
  EXPECT_TRUE(ItemsWith(LVIS_SELECTED).empty());
  EXPECT_EQ(LastMenuItems(), (std::vector<std::string>{"&Zarovnat", "&Vybrat vše\tCtrl+A"}));
}

TEST_F(CellGridTest, WithoutAFocusedCellNoMenuIsShown) {
  RightClick(EmptyPoint());
  Keys({}, VK_APPS);
  EXPECT_TRUE(ShownMenus().empty());
}

TEST_F(CellGridTest, MenuChoicesRunTheirCommandsOnTheGrid) {
  Fill({0, 2});
  Click(2);
  ChooseInMenus(ID_CELL_REMOVE);
  RightClick(CellPoint(2));
  EXPECT_EQ(Occupied(), (std::vector<int>{0}));

  ChooseInMenus(ID_CELL_SELECT_ALL);
  RightClick(EmptyPoint());
  EXPECT_EQ(ItemsWith(LVIS_SELECTED).size(), 16u);

  // A grayed item cannot be chosen.
  std::vector<PropertiesShown> properties;
  WatchProperties(&properties);
  ChooseInMenus(ID_CELL_PROPERTIES);
  RightClick(CellPoint(0));
  EXPECT_TRUE(properties.empty());
  Click(0);
  RightClick(CellPoint(0));
  EXPECT_EQ(properties.size(), 1u);
}

TEST_F(CellGridTest, PropertiesShowPathSizeAndAngleOfTheFocusedImage) {
  m_host.answers["/photos/wide.jpg"] = {0, 640, 480, 35.0f, 43.27f, nullptr};
  m_host.answers["/photos/plain.png"] = {0, 120, 90, 0.0f, 0.0f, nullptr};
  Insert(0, {"/photos/wide.jpg", "/photos/plain.png"});
  std::vector<PropertiesShown> properties;
  WatchProperties(&properties);

  Click(0);
  Keys({VK_MENU}, VK_RETURN);
  Click(1);
  Keys({VK_MENU}, VK_RETURN);
  ASSERT_EQ(properties.size(), 2u);
  const float angle = ComputeAngleOfView(640, 480, 35.0f, 43.27f, "");
  ASSERT_NE(angle, 0.0f);
  char expectedAngle[64];
  std::snprintf(expectedAngle, sizeof expectedAngle, "%.1f stupňů", static_cast<double>(angle));
  EXPECT_EQ(properties[0].location, "/photos/wide.jpg");
  EXPECT_EQ(properties[0].size, "640 x 480 pixelů");
  EXPECT_EQ(properties[0].angle, expectedAngle);
  EXPECT_EQ(properties[1].location, "/photos/plain.png");
  EXPECT_EQ(properties[1].size, "120 x 90 pixelů");
  EXPECT_EQ(properties[1].angle, "") << "no angle known";
}

TEST_F(CellGridTest, PropertiesWithoutAnImageUnderTheFocusOnlyBeep) {
  std::vector<PropertiesShown> properties;
  WatchProperties(&properties);
  Grid().OnProperties();  // no cell has the focus yet
  Click(3);               // an empty cell
  Keys({VK_MENU}, VK_RETURN);
  EXPECT_TRUE(properties.empty());
  EXPECT_EQ(Beeps(), (std::vector<UINT>{MB_OK, MB_OK}));
}

// ---------------------------------------------------------------------------
// Align

// Stand-in images for the sweep: one distinct buffer each, known by address,
// never freed by the records (they are cleared before the grid goes).
class AlignTest : public CellGridTest {
 protected:
  void SetUp() override {
    CellGridTest::SetUp();
    for (auto& pixels : m_pixels) pixels = static_cast<unsigned char*>(std::calloc(3, 1));
    // The menu needs a focused cell; a right click on empty space keeps the
    // focus and clears the selection, so the short menu is used.
    Click(0);
    ChooseInMenus(ID_CELL_ALIGN);
  }
  void TearDown() override {
    // The stand-in pixels are freed here; what painting made from them (the
    // previews and thumbnails) goes with the records.
    for (int k = 0; k < 16; ++k) {
      Grid().pool[k]->image = RgbImage{};
      Grid().pool[k]->Release();
    }
    for (auto* pixels : m_pixels) std::free(pixels);
    CellGridTest::TearDown();
  }
  // Puts image k into pool cell k for every set bit k of mask.
  void Arrange(unsigned mask) {
    for (int k = 0; k < 16; ++k) {
      ImageRecord& record = *Grid().pool[k];
      record.image = RgbImage{};
      record.Release();
      if ((mask >> k) & 1u) {
        record.image.width = 1;
        record.image.height = 1;
        record.image.byteSize = 3;
        record.image.pixels = m_pixels[k];
      }
    }
  }
  // Which image each pool cell holds (-1 for none).
  std::array<int, 16> Cells() {
    std::array<int, 16> cells{};
    for (int k = 0; k < 16; ++k) {
      const unsigned char* pixels = Grid().pool[k]->image.pixels;
      const auto* found = std::find(m_pixels.begin(), m_pixels.end(), pixels);
      cells[k] = pixels == nullptr ? -1 : static_cast<int>(found - m_pixels.begin());
    }
    return cells;
  }
  static bool Aligned(const std::array<int, 16>& cells) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (cells[r * 4 + c] < 0) continue;
        if (c > 0 && cells[r * 4 + c - 1] < 0) return false;
        if (r > 0 && cells[(r - 1) * 4 + c] < 0) return false;
      }
    }
    return true;
  }
  void AlignThroughTheMenu() {
    ClearShownMenus();
    m_dialog.m_grid.paintedItems.clear();
    RightClick(EmptyPoint());
  }

  std::array<unsigned char*, 16> m_pixels{};
};

TEST_F(AlignTest, EveryArrangementEndsWithNoImageRightOfOrBelowAnEmptyCell) {
  // The grid shrunk to a corner of its first cell, so that the sweep does
  // not paint 16 cells for each of its arrangements; clicks still land on it.
  SetWindowPos(GridWindow(), nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  int alreadyAligned = 0;
  for (unsigned mask = 0; mask < 65536u; ++mask) {
    Arrange(mask);
    const std::array<int, 16> before = Cells();
    AlignThroughTheMenu();
    const std::array<int, 16> after = Cells();
    ASSERT_TRUE(Aligned(after)) << "arrangement " << mask;
    if (Aligned(before)) {
      ++alreadyAligned;
      ASSERT_EQ(after, before) << "arrangement " << mask << " was aligned already";
    }
    // Every image is still there, once.
    std::array<int, 16> seen{};
    for (int image : after) {
      if (image >= 0) ++seen[image];
    }
    for (int k = 0; k < 16; ++k) ASSERT_EQ(seen[k], (mask >> k) & 1u) << mask << " image " << k;
  }
  // The aligned arrangements are the staircase shapes: a guard that the
  // unchanged-case check above really ran on many of them.
  EXPECT_EQ(alreadyAligned, 70);
}

TEST_F(AlignTest, WorkedResultsRedrawEveryCellAndDeselect) {
  struct Case {
    std::vector<int> cells;     // pool cells holding images 0, 1, ...
    std::vector<int> expected;  // where they end
  };
  const Case cases[] = {
      {{15}, {0}}, {{6}, {0}}, {{3, 12}, {0, 4}}, {{1, 2, 5}, {0, 1, 4}},
  };
  for (const Case& c : cases) {
    unsigned mask = 0;
    for (int cell : c.cells) mask |= 1u << cell;
    Arrange(mask);
    Grid().SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    AlignThroughTheMenu();
    std::vector<int> occupied;
    for (int k = 0; k < 16; ++k) {
      if (Grid().pool[k]->HasImage()) occupied.push_back(k);
    }
    EXPECT_EQ(occupied, c.expected);
    EXPECT_TRUE(ItemsWith(LVIS_SELECTED).empty());
    std::vector<int> painted = m_dialog.m_grid.paintedItems;
    std::sort(painted.begin(), painted.end());
    painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
    EXPECT_EQ(painted.size(), 16u) << "every cell is redrawn";
  }
}

// ---------------------------------------------------------------------------
// Browse

TEST_F(CellGridTest, BrowseFillsTheFocusedCellWithTheChosenFile) {
  testing_files::ScratchDir dir;
  const std::string file = dir.File("pano 1.jpg");
  std::ofstream(file) << "x";
  Fill({6});
  Click(6);
  ChooseInMenus(ID_CELL_BROWSE);
  m_responder.onFile = [&](const FileDialogInfo&, std::string* path) {
    *path = file;
    return IDOK;
  };
  RightClick(CellPoint(6));

  ASSERT_EQ(ShownFileDialogs().size(), 1u);
  const FileDialogInfo& shown = ShownFileDialogs()[0];
  EXPECT_TRUE(shown.open);
  EXPECT_EQ(shown.flags,
            OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING);
  ASSERT_EQ(shown.filters.size(), 2u);
  EXPECT_EQ(shown.filters[0].first, "Soubory obrázků (*.jpg;*.tif;*.bmp;)");
  EXPECT_EQ(shown.filters[0].second, "*.jpg; *.tif; *.bmp");
  EXPECT_EQ(shown.filters[1].second, "*.*");
  EXPECT_EQ(shown.defaultExtension, "");
  EXPECT_EQ(shown.initialFileName, "");

  EXPECT_EQ(m_host.loads.back(), file);
  EXPECT_EQ(PathIn(6), file) << "replaces the image that was there";
  EXPECT_EQ(Occupied(), (std::vector<int>{6}));
  EXPECT_EQ(ItemsWith(LVIS_SELECTED), (std::vector<int>{6}));
  EXPECT_EQ(ItemsWith(LVIS_FOCUSED), (std::vector<int>{6}));
}

TEST_F(CellGridTest, BrowseLoadsNothingWhenCancelledOrTheFileIsMissing) {
  testing_files::ScratchDir dir;
  Click(2);
  ChooseInMenus(ID_CELL_BROWSE);
  const std::string missing = dir.File("gone.jpg");
  int asked = 0;
  m_responder.onFile = [&](const FileDialogInfo&, std::string* path) {
    ++asked;
    *path = missing;
    return asked == 1 ? IDOK : IDCANCEL;
  };
  RightClick(CellPoint(2));
  EXPECT_EQ(asked, 2) << "a missing file is refused and asked for again";
  EXPECT_TRUE(m_host.loads.empty());
  EXPECT_TRUE(Occupied().empty());
}

TEST_F(CellGridTest, TimerMessagesStopAtTheGrid) {
  EXPECT_EQ(SendMessage(GridWindow(), WM_TIMER, 1, 0), 0);
}

}  // namespace
