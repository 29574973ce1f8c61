// The list view, driven the way a person drives it: clicks and keys posted
// in screen coordinates, taken by a message loop, and checked on the items'
// states and on the notifications the parent (or, reflected, the control's
// own CWnd) receives. The grid of the tests is the cell grid's: 4 x 4 cells
// of 80 x 60 pixels at a pitch of 92 pixels, from 16, 8.
#include "platform/listview.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi_object.h"
#include "platform/image_list.h"
#include "platform/input.h"
#include "tests/support/message_pump.h"

namespace {

using testing_platform::PumpMessages;

constexpr int kListId = 4001;
constexpr int kCellWidth = 80;
constexpr int kCellHeight = 60;
constexpr int kPitch = 92;
constexpr int kMarginX = 16;
constexpr int kMarginY = 8;

// Lays the cells out row by row, four to a row; for index 6 the column is 2 and the row 1, giving
// x = 16 + 2 * 92 = 200 and y = 8 + 92 = 100.
POINT CellPosition(int index) {
  return POINT{kMarginX + (index % 4) * kPitch, kMarginY + (index / 4) * kPitch};
}

// POINT has no operator==, so points are compared member by member.
bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
// EqualRect gives a BOOL, so it is compared with FALSE to give a bool for EXPECT_TRUE.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// One notification as the parent received it, with what the program could
// read of the devices at that moment.
struct Note {
  // The NMHDR code; Of and CodesBesidesPainting filter the notes on it.
  UINT code = 0;
  // Stays -1 for codes that carry no item, and for custom-draw stages other than the item
  // prepaint.
  int item = -1;  // iItem, or the custom-draw dwItemSpec
  POINT point;    // ptAction
  // Filled only for LVN_KEYDOWN.
  WORD key = 0;
  // The custom-draw fields (stage, itemState, rect) are filled only for NM_CUSTOMDRAW.
  DWORD stage = 0;
  UINT itemState = 0;
  RECT rect;
  // The item's lParam, from begin-drag and custom draw; FillGrid gives item 5 the value 105.
  LPARAM data = 0;
  // Sampled inside the handler, so a test sees the device state the program could read while the
  // notification was being sent.
  bool altDown = false;
  POINT cursor;
};

// A parent that writes down every notification and answers custom draw.
class CRecordingParent : public CWnd {
 public:
  // Kept in arrival order; tests clear it so that only the input that follows is counted.
  std::vector<Note> notes;
  // The low word of WM_COMMAND's wParam, the control id; the dialog test expects IDOK from a plain
  // Enter and nothing from Alt+Enter.
  std::vector<UINT> commands;
  // The answer to the CDDS_PREPAINT stage when nothing else handled it. CDRF_NOTIFYITEMDRAW makes
  // the list send an item prepaint for each item it paints; CDRF_DODEFAULT leaves those out.
  LRESULT prepaintAnswer = CDRF_NOTIFYITEMDRAW;

  // Every notification is recorded before it is dispatched. So a notification that the control
  // then answers itself through reflection still shows up here, and the reflection test counts
  // them.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // The structure to read is chosen by the code; each of the longer structures begins with the
    // NMHDR.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    Note note;
    note.code = header->code;
    // The high bit of GetAsyncKeyState, which makes the SHORT negative, means the key is down at
    // this moment.
    note.altDown = GetAsyncKeyState(VK_MENU) < 0;
    GetCursorPos(&note.cursor);
    if (header->code == LVN_BEGINDRAG) {
      const auto* list = reinterpret_cast<const NMLISTVIEW*>(header);
      note.item = list->iItem;
      note.point = list->ptAction;
      note.data = list->lParam;
    } else if (header->code == NM_CLICK || header->code == NM_RCLICK) {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      note.item = click->iItem;
      note.point = click->ptAction;
    } else if (header->code == LVN_KEYDOWN) {
      note.key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
    } else if (header->code == NM_CUSTOMDRAW) {
      const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(header);
      note.stage = draw->dwDrawStage;
      // dwItemSpec is only read at the item prepaint stage; the whole-control prepaint records -1.
      note.item = draw->dwDrawStage == CDDS_ITEMPREPAINT ? static_cast<int>(draw->dwItemSpec) : -1;
      note.itemState = draw->uItemState;
      note.rect = draw->rc;
      note.data = draw->lItemlParam;
    }
    // The note is stored before reflection or the message map can answer.
    notes.push_back(note);
    // The control's own CWnd first (reflection), then this window's map.
    if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;
    *result = header->code == NM_CUSTOMDRAW && note.stage == CDDS_PREPAINT ? prepaintAnswer
                                                                           : CDRF_DODEFAULT;
    // Returning TRUE tells the caller to use *result, whether the map set it or the line above
    // did.
    return TRUE;
  }

  // Records the id before normal handling.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }

  // A dialog window from a template, with this object as its CWnd.
  BOOL CreateDialog(const DialogTemplate& dialogTemplate) {
    // Creates the dialog with this object's window procedure, so the dialog's notifications and
    // commands reach these overrides; the dialog test reads its notes from here.
    return CreateDialogFromTemplate(dialogTemplate, nullptr, MakeWindowProcedure(), true) !=
           nullptr;
  }

  // All codes in arrival order, painting included.
  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const Note& note : notes) codes.push_back(note.code);
    return codes;
  }

  // The notes of one code.
  std::vector<Note> Of(UINT code) const {
    // A copy of the matching notes in arrival order, so an index counts occurrences: clicks[2] is
    // the third right click.
    std::vector<Note> found;
    for (const Note& note : notes) {
      if (note.code == code) found.push_back(note);
    }
    return found;
  }

  // The codes of every note but painting's.
  std::vector<UINT> CodesBesidesPainting() const {
    // Custom draw arrives whenever the list paints, so a test that expects no input notifications
    // leaves those notes out.
    std::vector<UINT> codes;
    for (const Note& note : notes) {
      if (note.code != NM_CUSTOMDRAW) codes.push_back(note.code);
    }
    return codes;
  }
};

class ListViewTest : public ::testing::Test {
 protected:
  // Pumps and resets the input state first, so that keys, buttons or a capture left behind by an
  // earlier test cannot reach this one. The list is 400 x 380, so the whole grid (up to 372 x 360)
  // fits without scroll bars; the scrolling tests shrink it.
  void SetUp() override {
    PumpMessages();
    ResetInputState();
    ReleaseCapture();
    ASSERT_TRUE(m_parent.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Grid",
                                  RECT{100, 50, 600, 550}, nullptr));
    m_hwnd = CreateControl(ControlKind::kListView, m_parent.m_hWnd, kListId,
                           LVS_ICON | WS_BORDER | WS_TABSTOP | WS_VISIBLE, nullptr,
                           RECT{10, 10, 410, 390});
    ASSERT_NE(m_hwnd, nullptr);
    ASSERT_TRUE(m_list.Attach(m_hwnd));
    // An image list of the cell size makes each icon rectangle exactly 80 x 60; without one the
    // icon rectangle is empty, as the first test shows.
    ASSERT_TRUE(m_images.Create(kCellWidth, kCellHeight, ILC_COLOR24, 1, 1));
    m_list.SetImageList(&m_images, LVSIL_NORMAL);
  }

  // Detaches m_list before the parent is destroyed, so that the object does not keep the handle of
  // a window destroyed along with its parent. The input state is reset so nothing carries over
  // into the next test.
  void TearDown() override {
    m_list.Detach();
    m_parent.DestroyWindow();
    PumpMessages();
    ResetInputState();
  }

  // The 16 cells, item data 100 + index.
  void FillGrid() {
    // Each insert appends, so it returns i. The data 100 + i makes an item recognisable in drag
    // and custom-draw notifications.
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(m_list.InsertItem(i, ""), i);
      m_list.SetItemPosition(i, CellPosition(i));
      m_list.SetItemData(i, 100u + static_cast<unsigned>(i));
    }
  }

  // The posting helpers take screen coordinates, while item rectangles are in the list's client
  // coordinates.
  POINT ToScreen(POINT client) const {
    ClientToScreen(m_hwnd, &client);
    return client;
  }

  // The client point at the centre of an item's icon.
  POINT ItemPoint(int index) const {
    // LVM_GETITEMRECT reads the kind of rectangle from left on input. For item 6 the icon is
    // 200,100 to 280,160, with its centre at 240,130.
    RECT icon;
    icon.left = LVIR_ICON;
    EXPECT_TRUE(SendMessage(m_hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&icon)));
    return POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  }

  // A point in the gap between cells 0 and 1.
  static POINT EmptyPoint() { return POINT{kMarginX + kCellWidth + 6, kMarginY + 20}; }

  // Holds the modifiers, clicks at the client point, lets them go, and lets
  // the loop handle it all.
  void ClickAt(POINT client, std::initializer_list<WPARAM> modifiers = {},
               MouseButton button = MouseButton::kLeft) {
    // Modifiers are pressed in order and released in reverse. Everything is posted before the
    // pump, so the click is read while they are down.
    for (WPARAM key : modifiers) PostKeyDown(key);
    EXPECT_TRUE(PostClickAt(ToScreen(client), button));
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) PostKeyUp(*it);
    PumpMessages();
  }
  // Clicks the centre of the icon, not the label.
  void Click(int index, std::initializer_list<WPARAM> modifiers = {}) {
    ClickAt(ItemPoint(index), modifiers);
  }

  // PostKeyChord posts the modifiers with the key; the pump then delivers them all.
  void Key(std::initializer_list<WPARAM> modifiers, WPARAM key) {
    EXPECT_TRUE(PostKeyChord(modifiers, key));
    PumpMessages();
  }

  // Through the window, not m_list: the reflection test detaches m_list.
  int NextItem(int start, UINT flags) const {
    // Returns -1 when no item after start has the flags.
    return static_cast<int>(SendMessage(m_hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start),
                                        static_cast<LPARAM>(flags)));
  }
  // The search starts from -1, so indices come out ascending. The cap of 100 ends the loop even if
  // the search never returns -1.
  std::vector<int> Selected() const {
    std::vector<int> selected;
    for (int i = NextItem(-1, LVNI_SELECTED); i >= 0 && selected.size() < 100;
         i = NextItem(i, LVNI_SELECTED)) {
      selected.push_back(i);
    }
    return selected;
  }
  // -1 when no item has the focus.
  int Focused() const { return NextItem(-1, LVNI_FOCUSED); }

  // Members are destroyed in reverse order of declaration, so the image list outlives the parent
  // and the list objects.
  CImageList m_images;
  CRecordingParent m_parent;
  CListCtrl m_list;
  // The raw handle, used for messages sent directly and while m_list is detached.
  HWND m_hwnd = nullptr;
};

// ---------------------------------------------------------------------------
// Layout and hit testing

TEST_F(ListViewTest, ItemRectanglesFollowThePositionAndTheImageSize) {
  FillGrid();
  struct Case {
    int kind;
    RECT expected;
  };
  // Item 6 is at 16 + 2 * 92, 8 + 92 = 200, 100.
  const Case cases[] = {
      {LVIR_ICON, {200, 100, 280, 160}},
      {LVIR_LABEL, {200, 160, 280, 160 + kListLabelHeight}},
      {LVIR_BOUNDS, {200, 100, 280, 160 + kListLabelHeight}},
  };
  // On failure the rectangle kind is printed to show which case failed.
  for (const Case& c : cases) {
    RECT rect;
    ASSERT_TRUE(m_list.GetItemRect(6, &rect, c.kind));
    EXPECT_TRUE(Same(rect, c.expected)) << c.kind;
  }
  POINT position;
  ASSERT_TRUE(m_list.GetItemPosition(6, &position));
  EXPECT_TRUE(Same(position, POINT{200, 100}));
  RECT rect;
  // There are items 0 to 15 only, so 16 fails; 7 is no rectangle kind, so that call fails too.
  EXPECT_FALSE(m_list.GetItemRect(16, &rect, LVIR_BOUNDS));
  EXPECT_FALSE(m_list.GetItemRect(0, &rect, 7));

  // The icon spacing is kept and given back; it moves no item.
  const DWORD defaults = m_list.SetIconSpacing(kCellWidth, kCellHeight);
  // Each call returns the previous spacing packed as MAKELONG(cx, cy).
  EXPECT_EQ(m_list.SetIconSpacing(160, 120), MAKELONG(kCellWidth, kCellHeight));
  EXPECT_EQ(m_list.SetIconSpacing(-1, -1), MAKELONG(160, 120));
  // After -1, -1 the spacing is the default, which is what the first call returned.
  EXPECT_EQ(m_list.SetIconSpacing(kCellWidth, kCellHeight), defaults) << "-1 is the default";
  // The spacing changed four times, and item 6 is still at 200, 100.
  m_list.GetItemPosition(6, &position);
  EXPECT_TRUE(Same(position, POINT{200, 100}));

  // Without an image list the icon is empty; the label is still there.
  EXPECT_EQ(m_list.SetImageList(nullptr, LVSIL_NORMAL), &m_images);
  ASSERT_TRUE(m_list.GetItemRect(6, &rect, LVIR_ICON));
  EXPECT_TRUE(IsRectEmpty(&rect));
  ASSERT_TRUE(m_list.GetItemRect(6, &rect, LVIR_BOUNDS));
  // The bounds collapse to zero width at the position, keeping only the label's height.
  EXPECT_TRUE(Same(rect, RECT{200, 100, 200, 100 + kListLabelHeight}));
  // Nothing was set after the nullptr, so restoring the list returns nullptr.
  EXPECT_EQ(m_list.SetImageList(&m_images, LVSIL_NORMAL), nullptr);
}

TEST_F(ListViewTest, HitTestingFindsTheItemDrawnLastWhereItemsOverlap) {
  // Built without FillGrid. Item 1 at 40,30 overlaps item 0's icon (0..80 by 0..60).
  m_list.InsertItem(0, "under");
  m_list.InsertItem(1, "over");
  m_list.SetItemPosition(0, POINT{0, 0});
  m_list.SetItemPosition(1, POINT{40, 30});
  struct Case {
    POINT point;
    int item;
    UINT flags;
  };
  // At 50,40 both icons are hit and item 1 wins. At 50,65 item 0's label (from y = 60) lies under
  // item 1's icon (30..90). At 100,95 only item 1's label (from y = 90) is hit. At 80,10 the point
  // is on item 0's exclusive right edge and above item 1.
  const Case cases[] = {
      {{10, 10}, 0, LVHT_ONITEMICON},
      {{10, kCellHeight + 5}, 0, LVHT_ONITEMLABEL},
      {{50, 40}, 1, LVHT_ONITEMICON},               // in both: the higher index
      {{50, kCellHeight + 5}, 1, LVHT_ONITEMICON},  // 0's label under 1's icon
      {{100, 95}, 1, LVHT_ONITEMLABEL},
      {{kCellWidth, 10}, -1, LVHT_NOWHERE},  // the right edge is outside
      {{300, 300}, -1, LVHT_NOWHERE},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a value left over from the previous case cannot pass.
    UINT flags = 0;
    EXPECT_EQ(m_list.HitTest(c.point, &flags), c.item) << c.point.x << "," << c.point.y;
    EXPECT_EQ(flags, c.flags) << c.point.x << "," << c.point.y;
  }
}

// ---------------------------------------------------------------------------
// The mouse

TEST_F(ListViewTest, AClickSelectsTheItemAloneFocusesItAndTakesTheFocus) {
  // A plain click selects the item alone, focuses it, gives the control the keyboard focus and
  // releases the capture. NM_CLICK carries the point in client coordinates.
  FillGrid();
  Click(5);
  EXPECT_EQ(Selected(), std::vector<int>{5});
  EXPECT_EQ(Focused(), 5);
  EXPECT_EQ(GetFocus(), m_hwnd);
  EXPECT_EQ(GetCapture(), nullptr) << "the release gives the capture back";
  const std::vector<Note> clicks = m_parent.Of(NM_CLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].item, 5);
  EXPECT_TRUE(Same(clicks[0].point, ItemPoint(5)));

  // A second plain click replaces the first; item 5 loses both selection and focus.
  Click(6);
  EXPECT_EQ(Selected(), std::vector<int>{6});
  EXPECT_EQ(Focused(), 6);
  EXPECT_EQ(m_list.GetItemState(5, LVIS_FOCUSED | LVIS_SELECTED), 0u);
}

TEST_F(ListViewTest, CtrlClickTogglesTheItemAndFocusesIt) {
  // Ctrl adds to the selection without clearing it. Toggling an item off still moves the focus
  // onto it.
  FillGrid();
  Click(5);
  Click(10, {VK_CONTROL});
  EXPECT_EQ(Selected(), (std::vector<int>{5, 10}));
  EXPECT_EQ(Focused(), 10);
  Click(5, {VK_CONTROL});
  EXPECT_EQ(Selected(), std::vector<int>{10});
  EXPECT_EQ(Focused(), 5) << "the focus goes to the item toggled off too";
  EXPECT_EQ(m_list.GetSelectedCount(), 1u);
}

TEST_F(ListViewTest, ShiftClickSelectsFromTheAnchorInIndexOrder) {
  // Shift selects by index, not by grid rectangle: from anchor 9 to 2 is 2..9, and the focus goes
  // to the clicked end. A later Shift+click from the same anchor replaces the range. The
  // Ctrl+click on 14 moves the anchor, so Shift+15 gives 14..15. Ctrl+Shift+0 then adds 0..14 to
  // 14 and 15, which is all 16.
  FillGrid();
  Click(9);
  Click(2, {VK_SHIFT});
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Focused(), 2);
  Click(12, {VK_SHIFT});
  EXPECT_EQ(Selected(), (std::vector<int>{9, 10, 11, 12})) << "the anchor stays at 9";
  Click(14, {VK_CONTROL});
  Click(15, {VK_SHIFT});
  EXPECT_EQ(Selected(), (std::vector<int>{14, 15})) << "a Ctrl+click moves the anchor";
  Click(0, {VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(Selected().size(), 16u) << "Ctrl+Shift adds the range to the selection";
}

TEST_F(ListViewTest, APressOnEmptySpaceClearsTheSelectionUnlessCtrlOrShiftIsDown) {
  // Clicks on the gap with Ctrl or Shift held keep {1, 7}; a plain click clears it. Item 7, the
  // last one Ctrl+clicked, keeps the focus, and NM_CLICK is still sent with item -1.
  FillGrid();
  Click(1);
  Click(7, {VK_CONTROL});
  ClickAt(EmptyPoint(), {VK_CONTROL});
  EXPECT_EQ(Selected(), (std::vector<int>{1, 7}));
  ClickAt(EmptyPoint(), {VK_SHIFT});
  EXPECT_EQ(Selected(), (std::vector<int>{1, 7}));
  ClickAt(EmptyPoint());
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Focused(), 7) << "the focus stays where it was";
  EXPECT_EQ(m_parent.Of(NM_CLICK).back().item, -1);
}

TEST_F(ListViewTest, ARightClickSelectsAndNotifiesWithTheCursorAtTheClick) {
  // A right click on an unselected item selects it alone. The notification point is in client
  // coordinates, while the cursor read in the handler is the screen point of the click.
  FillGrid();
  Click(3);
  const POINT at = ItemPoint(7);
  ClickAt(at, {}, MouseButton::kRight);
  EXPECT_EQ(Selected(), std::vector<int>{7});
  EXPECT_EQ(Focused(), 7);
  std::vector<Note> clicks = m_parent.Of(NM_RCLICK);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].item, 7);
  EXPECT_TRUE(Same(clicks[0].point, at));
  EXPECT_TRUE(Same(clicks[0].cursor, ToScreen(at)))
      << "GetCursorPos in the handler gives the screen point of the click";

  // On a selected item the selection stays; on empty space it goes.
  Click(8, {VK_CONTROL});
  // After the Ctrl+click on 8 the focus is on 8; a right click on the already selected 7 keeps
  // both selected and moves the focus to 7.
  ClickAt(ItemPoint(7), {}, MouseButton::kRight);
  EXPECT_EQ(Selected(), (std::vector<int>{7, 8}));
  EXPECT_EQ(Focused(), 7);
  ClickAt(EmptyPoint(), {}, MouseButton::kRight);
  EXPECT_TRUE(Selected().empty());
  clicks = m_parent.Of(NM_RCLICK);
  ASSERT_EQ(clicks.size(), 3u);
  // The third NM_RCLICK belongs to the right click on the gap, so it has no item.
  EXPECT_EQ(clicks[2].item, -1);
  EXPECT_TRUE(Same(clicks[2].cursor, ToScreen(EmptyPoint())));
}

TEST_F(ListViewTest, ADragBeyondTheThresholdBeginsOnceAndKeepsTheSelection) {
  // Selects 5 and 6, then clears the notes so only the drag's notifications are counted.
  FillGrid();
  Click(5);
  Click(6, {VK_CONTROL});
  m_parent.notes.clear();

  const POINT from = ItemPoint(5);
  // A press alone, with no release, so the capture and the press-time selection can be checked.
  ASSERT_TRUE(PostMouseButton(MouseButton::kLeft, true, ToScreen(from)));
  PumpMessages();
  EXPECT_EQ(GetCapture(), m_hwnd) << "a press takes the capture";
  EXPECT_EQ(Selected(), (std::vector<int>{5, 6})) << "a press on a selected item keeps them";

  // A move of exactly the threshold in x and in y does not begin a drag.
  const int threshold = GetSystemMetrics(SM_CXDRAG);
  ASSERT_TRUE(PostMouseMove(ToScreen(POINT{from.x + threshold, from.y - threshold})));
  PumpMessages();
  EXPECT_TRUE(m_parent.Of(LVN_BEGINDRAG).empty()) << "not beyond the threshold yet";

  // Beyond it, and outside the control: the capture brings the move here.
  ASSERT_TRUE(PostMouseMove(ToScreen(POINT{-30, from.y})));
  // Both moves are beyond the threshold, yet only one LVN_BEGINDRAG is sent. It carries the press
  // point, not the current one, and item 5's data, 105.
  ASSERT_TRUE(PostMouseMove(ToScreen(POINT{-60, from.y})));
  PumpMessages();
  const std::vector<Note> drags = m_parent.Of(LVN_BEGINDRAG);
  ASSERT_EQ(drags.size(), 1u) << "once";
  EXPECT_EQ(drags[0].item, 5);
  EXPECT_TRUE(Same(drags[0].point, from)) << "the press point";
  EXPECT_EQ(drags[0].data, 105);

  // A release outside the control after a drag frees the capture, keeps {5, 6} and sends no
  // NM_CLICK.
  ASSERT_TRUE(PostMouseButton(MouseButton::kLeft, false, ToScreen(POINT{-60, from.y})));
  PumpMessages();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Selected(), (std::vector<int>{5, 6})) << "the release after a drag changes nothing";
  EXPECT_TRUE(m_parent.Of(NM_CLICK).empty());

  // Without a drag the release selects the pressed item alone.
  Click(5);
  // The same press on selected item 5, released without moving, selects 5 alone; the drag above is
  // what kept 6.
  EXPECT_EQ(Selected(), std::vector<int>{5});

  // PostDrag is the same in one call.
  m_parent.notes.clear();
  // Pressing unselected item 9 and dragging to 10 selects 9 alone and begins the drag with item 9.
  ASSERT_TRUE(PostDrag(ToScreen(ItemPoint(9)), ToScreen(ItemPoint(10))));
  PumpMessages();
  ASSERT_EQ(m_parent.Of(LVN_BEGINDRAG).size(), 1u);
  EXPECT_EQ(m_parent.Of(LVN_BEGINDRAG)[0].item, 9);
  EXPECT_EQ(Selected(), std::vector<int>{9});
}

TEST_F(ListViewTest, ADragFromEmptySpaceBeginsNothing) {
  FillGrid();
  // The press lands on the gap, so moving over item 10 begins nothing, and the release frees the
  // capture.
  ASSERT_TRUE(PostDrag(ToScreen(EmptyPoint()), ToScreen(ItemPoint(10))));
  PumpMessages();
  EXPECT_TRUE(m_parent.Of(LVN_BEGINDRAG).empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListViewTest, InputToADisabledListIsDropped) {
  FillGrid();
  // Selects 2, then clears the notes so that any later input notification would show.
  Click(2);
  m_parent.notes.clear();
  EnableWindow(m_hwnd, FALSE);
  // PostClickAt returns false and posts nothing while the list is disabled, for either button.
  EXPECT_FALSE(PostClickAt(ToScreen(ItemPoint(3))));
  EXPECT_FALSE(PostClickAt(ToScreen(ItemPoint(3)), MouseButton::kRight));
  EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
  EnableWindow(m_hwnd, TRUE);
  // Re-enables the list but disables its parent, which again refuses the click.
  m_parent.EnableWindow(FALSE);
  EXPECT_FALSE(PostClickAt(ToScreen(ItemPoint(3)))) << "so does a list in a disabled window";
  // Nothing was queued, so the pump changes nothing. Painting may still send custom draw, which is
  // why painting is filtered out.
  EXPECT_EQ(PendingMessageCount(), 0);
  PumpMessages();
  EXPECT_EQ(Selected(), std::vector<int>{2});
  EXPECT_TRUE(m_parent.CodesBesidesPainting().empty());
}

// ---------------------------------------------------------------------------
// The keyboard

TEST_F(ListViewTest, ArrowKeysMoveTheFocusToTheNeighbourOnTheGrid) {
  FillGrid();
  struct Case {
    int start;
    bool ctrl;
    WPARAM key;
    int focused;
    std::vector<int> selected;
  };
  // Each case starts with a click, which resets the selection and the anchor. Keys stop at the
  // grid's edges instead of wrapping: 3 to the right stays at 3, and 8 to the left stays at 8.
  // Home and End go to 0 and 15. With Ctrl, the focus moves and the selection stays at the start
  // item.
  const Case cases[] = {
      {5, false, VK_RIGHT, 6, {6}},   {5, false, VK_LEFT, 4, {4}},
      {5, false, VK_UP, 1, {1}},      {5, false, VK_DOWN, 9, {9}},
      {3, false, VK_RIGHT, 3, {3}},  // the end of a row: nothing further that way
      {12, false, VK_DOWN, 12, {12}}, {0, false, VK_UP, 0, {0}},
      {8, false, VK_LEFT, 8, {8}},    {10, false, VK_HOME, 0, {0}},
      {10, false, VK_END, 15, {15}},  {5, true, VK_RIGHT, 6, {5}},  // Ctrl moves the focus alone
      {5, true, VK_DOWN, 9, {5}},     {15, true, VK_HOME, 0, {15}},
  };
  for (const Case& c : cases) {
    Click(c.start);
    if (c.ctrl) {
      Key({VK_CONTROL}, c.key);
    } else {
      Key({}, c.key);
    }
    EXPECT_EQ(Focused(), c.focused) << "from " << c.start << " key " << c.key;
    EXPECT_EQ(Selected(), c.selected) << "from " << c.start << " key " << c.key;
  }

  // Ctrl+Space toggles the focused item.
  Click(5);
  // The focus moves to 6 while the selection stays {5}; each Ctrl+Space then toggles item 6.
  Key({VK_CONTROL}, VK_RIGHT);
  Key({VK_CONTROL}, VK_SPACE);
  EXPECT_EQ(Selected(), (std::vector<int>{5, 6}));
  Key({VK_CONTROL}, VK_SPACE);
  EXPECT_EQ(Selected(), std::vector<int>{5});
  // Shift selects from the anchor (the last click, 5) to the item reached.
  Key({VK_SHIFT}, VK_DOWN);
  // The focus went from 6 down to 10, and the range runs by index from anchor 5 to 10.
  EXPECT_EQ(Focused(), 10);
  EXPECT_EQ(Selected(), (std::vector<int>{5, 6, 7, 8, 9, 10}));
}

TEST_F(ListViewTest, EveryKeyIsFirstNotifiedToTheParent) {
  FillGrid();
  // Item 0 is focused, so Right moves the focus to 1 after the notification.
  Click(0);
  m_parent.notes.clear();
  Key({}, VK_DELETE);
  Key({}, VK_RIGHT);
  // Delete and Right are notified in order; the handler reads Alt as up for Delete.
  const std::vector<Note> keys = m_parent.Of(LVN_KEYDOWN);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, VK_DELETE);
  EXPECT_FALSE(keys[0].altDown);
  EXPECT_EQ(keys[1].key, VK_RIGHT);
  EXPECT_EQ(Focused(), 1) << "the control's own handling follows";
}

// In a dialog, Alt+Enter is a key of the list (the grid's properties
// command), not the OK button; plain Enter is OK.
TEST_F(ListViewTest, AltEnterInADialogReachesTheListWithAltReadableAsDown) {
  // The list and a default OK button share the dialog. The default push button is what a plain
  // Enter reaches through IsDialogMessage.
  const DialogItemTemplate items[] = {
      {kListId, ControlKind::kListView, LVS_ICON | WS_BORDER | WS_TABSTOP, nullptr, 5, 15, 260,
       230},
      {IDOK, ControlKind::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 200, 250, 50, 14},
  };
  const DialogTemplate dialogTemplate = {
      WS_POPUP | WS_CAPTION | DS_MODALFRAME, "Grid", "MS Sans Serif", 9, 10, 10, 280, 270, items};
  // The dialog itself is a recording parent, so its notes and commands can be checked.
  CRecordingParent dialog;
  ASSERT_TRUE(dialog.CreateDialog(dialogTemplate));
  HWND list = GetDlgItem(dialog.m_hWnd, kListId);
  ASSERT_NE(list, nullptr);
  // Keys go to the focused window, the list.
  SetFocus(list);

  // A modeless dialog's loop: IsDialogMessage takes the dialog keys, such as Enter for the default
  // button, and everything else is translated and dispatched as usual.
  auto pumpThroughTheDialog = [&dialog] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!dialog.IsDialogMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  };
  ASSERT_TRUE(PostKeyChord({VK_MENU}, VK_RETURN));
  pumpThroughTheDialog();
  // The list sees Alt itself and then Enter. Alt is still down while Enter is handled, and the
  // dialog issues no command.
  std::vector<Note> keys = dialog.Of(LVN_KEYDOWN);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, VK_MENU);
  EXPECT_EQ(keys[1].key, VK_RETURN);
  EXPECT_TRUE(keys[1].altDown) << "GetAsyncKeyState(VK_MENU) in the handler";
  EXPECT_TRUE(dialog.commands.empty());
  // PostKeyChord also posts the key-ups, so Alt is up once the queue is empty.
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0) << "released once the input is handled";

  ASSERT_TRUE(PostKeyChord({}, VK_RETURN));
  ASSERT_TRUE(PostKeyChord({}, VK_DOWN));
  pumpThroughTheDialog();
  // The plain Enter becomes IDOK, and only the arrow reaches the list as a third key notification.
  EXPECT_EQ(dialog.commands, std::vector<UINT>{IDOK});
  keys = dialog.Of(LVN_KEYDOWN);
  ASSERT_EQ(keys.size(), 3u) << "Enter went to the dialog, the arrow to the list";
  EXPECT_EQ(keys[2].key, VK_DOWN);
  // A local dialog, not the fixture's parent, so the test destroys it itself.
  dialog.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Reflection

// The cell grid's way: a CListCtrl subclass that handles its own
// notifications through reflection.
class CGridCtrl : public CListCtrl {
 public:
  // Each vector records what a handler saw, in order.
  std::vector<WORD> keys;
  std::vector<bool> altDown;
  std::vector<POINT> rightClickCursors;
  std::vector<int> drawnItems;

  const MessageMap* GetMessageMap() const override {
    // Built once as a function-local static and chained to CListCtrl's map, so messages not listed
    // go to the base class. The entries take the notifications the parent reflects back to the
    // control.
    static const MessageMap& map = KeepMessageMap(new MessageMap(CListCtrl::GetMessageMap(),
                                {
                                    MapNotifyReflect(LVN_KEYDOWN, &CGridCtrl::OnKeyDown),
                                    MapNotifyReflect(NM_RCLICK, &CGridCtrl::OnRightClick),
                                    MapNotifyReflect(NM_CUSTOMDRAW, &CGridCtrl::OnCustomDraw),
                                }));
    return &map;
  }

 private:
  void OnKeyDown(NMHDR* header, LRESULT* result) {
    keys.push_back(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
    // Read while the notification is handled, as the grid reads Alt to tell Alt+Enter from Enter.
    altDown.push_back(GetAsyncKeyState(VK_MENU) < 0);
    *result = 0;
  }
  void OnRightClick(NMHDR*, LRESULT* result) {
    POINT cursor;
    // GetCursorPos in the handler gives the screen point of the right click.
    GetCursorPos(&cursor);
    rightClickCursors.push_back(cursor);
    *result = 0;
  }
  void OnCustomDraw(NMHDR* header, LRESULT* result) {
    const auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    // Asks for item prepaints; at each one it records the item, sets the label while painting and
    // lets the list draw by default.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
      *result = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      drawnItems.push_back(static_cast<int>(draw->nmcd.dwItemSpec));
      // What the grid does: set the label while painting.
      SetItemText(static_cast<int>(draw->nmcd.dwItemSpec), 0, "cell.jpg");
      *result = CDRF_DODEFAULT;
    }
  }
};

TEST_F(ListViewTest, TheSubclassingControlHandlesItsReflectedNotifications) {
  FillGrid();
  // Detaches first so that the window is not attached to two objects. The item count still comes
  // back because the window keeps its own procedure.
  m_list.Detach();
  EXPECT_EQ(SendMessage(m_hwnd, LVM_GETITEMCOUNT, 0, 0), 16)
      << "detaching an attached object leaves the window its own procedure";
  CGridCtrl grid;
  // From here on, the list's messages pass through grid.
  ASSERT_TRUE(grid.SubclassWindow(m_hwnd));
  Click(4);
  Key({}, VK_DELETE);
  Key({VK_MENU}, VK_RETURN);
  // All three keys, including Alt on its own, reach the handler through reflection. Alt reads as
  // down both for Alt itself and for Enter.
  EXPECT_EQ(grid.keys, (std::vector<WORD>{VK_DELETE, VK_MENU, VK_RETURN}));
  EXPECT_EQ(grid.altDown, (std::vector<bool>{false, true, true}));

  ClickAt(ItemPoint(9), {}, MouseButton::kRight);
  // One right click, recorded at the screen point of the click.
  ASSERT_EQ(grid.rightClickCursors.size(), 1u);
  EXPECT_TRUE(Same(grid.rightClickCursors[0], ToScreen(ItemPoint(9))));

  // Painting passes through the subclass to the list and back as reflected
  // custom draw.
  PumpMessages();
  // Earlier paints have been pumped, so only the redraw below is recorded.
  grid.drawnItems.clear();
  // The custom-draw handler sets the text back to cell.jpg while item 2 paints.
  ASSERT_TRUE(grid.SetItemText(2, 0, "other.jpg"));  // the handler sets it back
  grid.RedrawItems(2, 2);
  PumpMessages();
  // Item 2 is drawn once. Setting its text during that paint leaves no update region behind, so it
  // is not painted again.
  EXPECT_EQ(grid.drawnItems, std::vector<int>{2})
      << "the label set while the item paints is drawn then, not painted again";
  EXPECT_EQ(grid.GetItemText(2, 0), "cell.jpg");
  EXPECT_FALSE(GetUpdateRect(m_hwnd, nullptr, FALSE));

  // The parent saw them all, and answered none of them itself.
  EXPECT_EQ(m_parent.Of(LVN_KEYDOWN).size(), 3u);
  // The right click on 9 left item 9 selected alone.
  EXPECT_EQ(Selected(), std::vector<int>{9});
  // Hands the window back to m_list; grid is a local, and TearDown detaches m_list.
  grid.Detach();
  ASSERT_TRUE(m_list.Attach(m_hwnd));
}

// ---------------------------------------------------------------------------
// Scrolling

TEST_F(ListViewTest, ScrollBarsAppearWhenItemsReachPastTheClientArea) {
  // At 200 x 200 the grid's extent of 372 x 360 no longer fits, but while the list is empty there
  // are no bars.
  MoveWindow(m_hwnd, 10, 10, 200, 200, TRUE);
  EXPECT_EQ(GetWindowStyle(m_hwnd) & (WS_HSCROLL | WS_VSCROLL), 0u);
  FillGrid();
  ASSERT_EQ(GetWindowStyle(m_hwnd) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Here the client is 181 x 181, so lastX = 372 - 181 = 191 and lastY = 360 - 181 = 179.
  ASSERT_EQ(client.right, 200 - 2 - 17);
  ASSERT_EQ(client.bottom, 200 - 2 - 17);
  // The view reaches to 16 + 3 * 92 + 80 = 372 by 8 + 3 * 92 + 76 = 360.
  const LONG lastX = 372 - client.right;
  const LONG lastY = 360 - client.bottom;

  struct Case {
    UINT message;
    WPARAM request;
    POINT origin;
  };
  // Each case starts from the origin the previous one left, so the order matters. A page down from
  // kListScrollLine would pass 179 and stops there. Line up at 0 stays at 0. An unknown request or
  // SB_ENDSCROLL leaves the origin at 20. A page right moves one client width, 181, which is less
  // than 191.
  const Case cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, {0, kListScrollLine}},
      {WM_VSCROLL, SB_PAGEDOWN, {0, lastY}},  // a page would pass the end
      {WM_VSCROLL, SB_LINEUP, {0, lastY - kListScrollLine}},
      {WM_VSCROLL, SB_TOP, {0, 0}},
      {WM_VSCROLL, SB_LINEUP, {0, 0}},
      {WM_VSCROLL, SB_BOTTOM, {0, lastY}},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), {0, 20}},
      {WM_VSCROLL, static_cast<WPARAM>(-1), {0, 20}},  // no such request
      {WM_VSCROLL, SB_ENDSCROLL, {0, 20}},
      {WM_HSCROLL, SB_PAGERIGHT, {client.right, 20}},
      {WM_HSCROLL, SB_RIGHT, {lastX, 20}},
      {WM_HSCROLL, SB_LINELEFT, {lastX - kListScrollLine, 20}},
  };
  for (const Case& c : cases) {
    m_list.SendMessage(c.message, c.request, 0);
    POINT origin;
    ASSERT_TRUE(m_list.GetOrigin(&origin));
    EXPECT_TRUE(Same(origin, c.origin))
        << c.message << " " << c.request << ": " << origin.x << "," << origin.y;
  }

  // Item rectangles and hit tests are in client coordinates: they move.
  m_list.SendMessage(WM_HSCROLL, SB_LEFT, 0);
  // After SB_LEFT the origin is 0, 20. Item 5 is at 108,100, with bounds of 80 by 76, so its
  // client rectangle is 108..188 by 80..156.
  POINT origin;
  m_list.GetOrigin(&origin);
  RECT bounds;
  m_list.GetItemRect(5, &bounds, LVIR_BOUNDS);
  EXPECT_TRUE(Same(bounds, RECT{108 - origin.x, 100 - origin.y, 188 - origin.x, 176 - origin.y}));
  EXPECT_TRUE(GetUpdateRect(m_hwnd, nullptr, FALSE)) << "scrolling repaints";
  // Paints, then clicks item 5 at its scrolled client position.
  PumpMessages();
  Click(5);
  EXPECT_EQ(Selected(), std::vector<int>{5});

  // Fewer items: the vertical bar goes and the origin comes back within the view.
  for (int i = 15; i >= 4; --i) m_list.DeleteItem(i);
  // Deleting from the end keeps the indices stable. Items 0..3 remain in the top row, reaching
  // down to 84 but across to 372, so only the horizontal bar stays and the vertical origin returns
  // to 0.
  EXPECT_EQ(GetWindowStyle(m_hwnd) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL);
  m_list.GetOrigin(&origin);
  EXPECT_EQ(origin.y, 0);
  // A larger window needs no bar at all.
  MoveWindow(m_hwnd, 10, 10, 400, 380, TRUE);
  // At 400 x 380 everything fits, and the origin returns to 0, 0.
  EXPECT_EQ(GetWindowStyle(m_hwnd) & (WS_HSCROLL | WS_VSCROLL), 0u);
  m_list.GetOrigin(&origin);
  EXPECT_TRUE(Same(origin, POINT{0, 0}));
}

TEST_F(ListViewTest, KeysAndEnsureVisibleScrollTheItemIntoView) {
  MoveWindow(m_hwnd, 10, 10, 200, 200, TRUE);
  FillGrid();
  Click(0);
  // End focuses item 15 and scrolls to the grid's bottom-right extent.
  Key({}, VK_END);
  EXPECT_EQ(Focused(), 15);
  RECT client;
  GetClientRect(m_hwnd, &client);
  POINT origin;
  m_list.GetOrigin(&origin);
  EXPECT_TRUE(Same(origin, POINT{372 - client.right, 360 - client.bottom}));

  ASSERT_TRUE(m_list.EnsureVisible(5, FALSE));
  m_list.GetOrigin(&origin);
  // Scrolling back up-left puts item 5's top-left corner, 108,100, at the client's top-left
  // corner.
  EXPECT_TRUE(Same(origin, POINT{108, 100})) << "the item's top-left corner comes into view";
  // Item 6 is already in view at that origin, so the origin does not move.
  ASSERT_TRUE(m_list.EnsureVisible(6, TRUE));
  m_list.GetOrigin(&origin);
  EXPECT_TRUE(Same(origin, POINT{108, 100})) << "partly visible is enough";
  ASSERT_TRUE(m_list.Scroll(SIZE{-1000, -30}));
  m_list.GetOrigin(&origin);
  // x is clamped at 0, and y goes from 100 to 70.
  EXPECT_TRUE(Same(origin, POINT{0, 70}));
  PumpMessages();
}

// ---------------------------------------------------------------------------
// Painting

TEST_F(ListViewTest, RedrawnItemsAloneAreDrawnWhenTheListIsUpdated) {
  FillGrid();
  // Finishes the first painting so that only the paints caused below are recorded.
  PumpMessages();
  m_parent.notes.clear();
  RECT bounds;
  m_list.GetItemRect(5, &bounds, LVIR_BOUNDS);
  m_list.SetItemState(5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  RECT update;
  // Giving item 5 the selection and focus invalidates exactly its bounds.
  ASSERT_TRUE(GetUpdateRect(m_hwnd, &update, FALSE)) << "a state change repaints the item";
  EXPECT_TRUE(Same(update, bounds));
  m_list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
  GetUpdateRect(m_hwnd, &update, FALSE);
  EXPECT_TRUE(Same(update, bounds)) << "setting the state it has changes nothing";
  // Discards the pending paint, so no custom draw has been sent yet.
  ValidateRect(m_hwnd, nullptr);
  EXPECT_TRUE(m_parent.Of(NM_CUSTOMDRAW).empty());

  ASSERT_TRUE(m_list.RedrawItems(5, 5));
  // UpdateWindow paints at once: the whole-control prepaint, then item 5 alone, with its state,
  // its data 105 and its bounds, leaving nothing to update.
  ASSERT_TRUE(UpdateWindow(m_hwnd));
  std::vector<Note> draws = m_parent.Of(NM_CUSTOMDRAW);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].stage, CDDS_PREPAINT);
  EXPECT_EQ(draws[1].stage, CDDS_ITEMPREPAINT);
  EXPECT_EQ(draws[1].item, 5);
  EXPECT_EQ(draws[1].itemState, CDIS_SELECTED | CDIS_FOCUS);
  EXPECT_EQ(draws[1].data, 105);
  EXPECT_TRUE(Same(draws[1].rect, bounds));
  EXPECT_FALSE(GetUpdateRect(m_hwnd, nullptr, FALSE));

  // Through the queue, two neighbours, in index order.
  m_parent.notes.clear();
  // First greater than last is an empty range.
  m_list.RedrawItems(5, 4);
  PumpMessages();
  EXPECT_TRUE(m_parent.notes.empty()) << "an empty range redraws nothing";
  m_list.RedrawItems(4, 5);
  PumpMessages();
  draws = m_parent.Of(NM_CUSTOMDRAW);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[1].item, 4);
  EXPECT_EQ(draws[2].item, 5);
  // Three notes: the prepaint, then items 4 and 5 in index order; item 4 has no state.
  EXPECT_EQ(draws[1].itemState, 0u);

  // Without CDRF_NOTIFYITEMDRAW the items are not asked about.
  m_parent.notes.clear();
  m_parent.prepaintAnswer = CDRF_DODEFAULT;
  // With CDRF_DODEFAULT only the prepaint is sent, even for the whole list.
  m_list.RedrawItems(0, 16);  // past the end: up to the last item
  PumpMessages();
  draws = m_parent.Of(NM_CUSTOMDRAW);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].stage, CDDS_PREPAINT);
}

// ---------------------------------------------------------------------------
// Items and states

TEST_F(ListViewTest, StateChangesOfEveryItemAndTheSingleFocus) {
  FillGrid();
  // Index -1 applies the change to every item.
  ASSERT_TRUE(m_list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(m_list.GetSelectedCount(), 16u);
  ASSERT_TRUE(m_list.SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED));
  // Focusing 8 takes the focus from 3.
  ASSERT_TRUE(m_list.SetItemState(8, LVIS_FOCUSED, LVIS_FOCUSED));
  EXPECT_EQ(m_list.GetItemState(3, LVIS_FOCUSED), 0u) << "one item has the focus";
  EXPECT_EQ(Focused(), 8);
  // The drop highlight goes to all 16 items while the focus stays on 8.
  m_list.SetItemState(-1, LVIS_FOCUSED | LVIS_DROPHILITED, LVIS_FOCUSED | LVIS_DROPHILITED);
  EXPECT_EQ(Focused(), 8) << "-1 does not give every item the focus";
  // The search starts after the given index: from -1 it finds 0, from 14 it finds 15, and after
  // the last item it gives -1.
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_DROPHILITED), 0);
  EXPECT_EQ(m_list.GetNextItem(14, LVNI_DROPHILITED), 15);
  EXPECT_EQ(m_list.GetNextItem(15, LVNI_ALL), -1);
  // A state of 0 under the mask clears all three flags from every item.
  m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
  EXPECT_EQ(m_list.GetSelectedCount(), 0u);
  EXPECT_EQ(Focused(), -1);
  EXPECT_FALSE(m_list.SetItemState(16, LVIS_SELECTED, LVIS_SELECTED));

  // A click goes through the same path: observers hear of it.
  struct Observer : WindowObserver {
    // Counts only state changes of the list window, reported through the observer hook.
    HWND hwnd = nullptr;
    int changes = 0;
    void WindowChanged(HWND changed, WindowEvent event) override {
      if (changed == hwnd && event == WindowEvent::kStateChanged) ++changes;
    }
  } observer;
  // The observer is a local, so it is removed before it goes out of scope.
  observer.hwnd = m_hwnd;
  AddWindowObserver(&observer);
  Click(2);
  RemoveWindowObserver(&observer);
  EXPECT_GT(observer.changes, 0);
}

TEST_F(ListViewTest, ItemsKeepTheirTextDataAndPlaceAcrossInsertionAndDeletion) {
  // Inserting "a" at 0 pushes "b" to index 1; index 99 is past the end, so the item is appended at
  // 2.
  ASSERT_EQ(m_list.InsertItem(0, "b"), 0);
  ASSERT_EQ(m_list.InsertItem(0, "a"), 0);
  ASSERT_EQ(m_list.InsertItem(99, "Žluťoučký kůň"), 2) << "past the end: appended";
  LVITEM bad;
  bad.iItem = -1;
  // A negative index is refused, and the count stays at 3.
  EXPECT_EQ(m_list.InsertItem(&bad), -1);
  ASSERT_EQ(m_list.GetItemCount(), 3);
  EXPECT_EQ(m_list.GetItemText(0, 0), "a");
  EXPECT_EQ(m_list.GetItemText(1, 0), "b");
  EXPECT_EQ(m_list.GetItemText(2, 0), "Žluťoučký kůň");
  EXPECT_EQ(m_list.GetItemText(2, 1), "") << "icon view has no subitems";

  // A short buffer never cuts a UTF-8 sequence in two ("Ž" takes two bytes,
  // and the terminator one).
  char buffer[4];
  // cchTextMax counts bytes including the terminator. Three bytes hold the two-byte "Ž" and the
  // terminator; with two bytes the character does not fit, and the result is empty rather than a
  // half character.
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = 2;
  item.pszText = buffer;
  item.cchTextMax = 3;
  ASSERT_TRUE(m_list.GetItem(&item));
  EXPECT_STREQ(buffer, "Ž");
  item.cchTextMax = 2;
  ASSERT_TRUE(m_list.GetItem(&item));
  EXPECT_STREQ(buffer, "");

  // 300 characters come back whole.
  std::string longText(300, 'x');
  ASSERT_TRUE(m_list.SetItemText(1, 0, longText.c_str()));
  EXPECT_EQ(m_list.GetItemText(1, 0), longText);

  // Data, position and selection are set on item 1; deleting item 0 moves all three with it to
  // index 0.
  ASSERT_TRUE(m_list.SetItemData(1, 0xfeed));
  m_list.SetItemPosition(1, POINT{30, 40});
  ASSERT_TRUE(m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_TRUE(m_list.DeleteItem(0));
  EXPECT_EQ(m_list.GetItemData(0), 0xfeedu);
  EXPECT_EQ(m_list.GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);
  POINT position;
  m_list.GetItemPosition(0, &position);
  EXPECT_TRUE(Same(position, POINT{30, 40}));
  // Only two items remain, so index 5 fails.
  EXPECT_FALSE(m_list.DeleteItem(5));

  item = LVITEM{};
  // One SetItem call sets the data, the focus and the text together, each by its mask bit.
  item.mask = LVIF_PARAM | LVIF_STATE | LVIF_TEXT;
  item.iItem = 1;
  item.lParam = 7;
  item.state = LVIS_FOCUSED;
  item.stateMask = LVIS_FOCUSED;
  item.pszText = const_cast<char*>("set");
  ASSERT_TRUE(m_list.SetItem(&item));
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(m_list.GetItemData(1), 7u);
  EXPECT_EQ(m_list.GetItemText(1, 0), "set");

  ASSERT_TRUE(m_list.DeleteAllItems());
  EXPECT_EQ(m_list.GetItemCount(), 0);
  // With no items, any point hits nothing.
  EXPECT_EQ(m_list.HitTest(POINT{1, 1}), -1);
}

// ---------------------------------------------------------------------------
// Image lists

TEST(ImageListTest, ListsHaveASizeCountTheirImagesAndGoAway) {
  // A baseline, so that image lists alive from elsewhere do not affect the counts.
  const int live = LiveImageListCount();
  // A zero width is refused.
  EXPECT_EQ(ImageList_Create(0, 10, ILC_COLOR24, 1, 1), nullptr);
  HIMAGELIST list = ImageList_Create(80, 60, ILC_COLOR24, 1, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(LiveImageListCount(), live + 1);
  int cx = 0;
  int cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 80);
  EXPECT_EQ(cy, 60);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);

  // Bitmaps registered as GDI objects; 160 x 60 holds two 80 x 60 images.
  auto bitmap = static_cast<HBITMAP>(RegisterGdiObject(new BitmapObject(160, 60)));
  auto narrow = static_cast<HBITMAP>(RegisterGdiObject(new BitmapObject(40, 60)));
  // Add returns the index of the first image added, and a bitmap two images wide adds two. 40 wide
  // is less than one image and is refused.
  EXPECT_EQ(ImageList_Add(list, bitmap, nullptr), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2) << "a bitmap two images wide";
  EXPECT_EQ(ImageList_Add(list, bitmap, bitmap), 2);
  EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
  DeleteObject(narrow);
  // After DeleteObject the handle is dead, and Add refuses it.
  EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1) << "a dead bitmap";
  EXPECT_EQ(ImageList_GetImageCount(list), 4);

  ASSERT_TRUE(ImageList_Destroy(list));
  // A destroyed list cannot be destroyed again, measured or added to.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(ImageList_Add(list, bitmap, nullptr), -1);
  EXPECT_EQ(LiveImageListCount(), live);

  {
    // A 16 x 16 list; 160 / 16 gives 10 images from the same bitmap.
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1));
    // Create fails while the object already holds a list.
    EXPECT_FALSE(images.Create(16, 16, ILC_COLOR24, 1, 1)) << "it holds one already";
    // The handle maps back to this object.
    EXPECT_EQ(CImageList::FromHandlePermanent(images.GetSafeHandle()), &images);
    EXPECT_EQ(images.Add(bitmap, nullptr), 0);
    EXPECT_EQ(images.GetImageCount(), 10);
    EXPECT_EQ(LiveImageListCount(), live + 1);
  }
  // Leaving the scope destroys the list, and the count returns to the baseline.
  EXPECT_EQ(LiveImageListCount(), live) << "the object destroys its list";
  // The registered bitmap is deleted once no list uses it.
  DeleteObject(bitmap);
}

}  // namespace
