// Controls as a person sees them in a screenshot of their dialog: a check
// box's mark after a click, a push button pressed while the mouse button is
// down, disabled text, the progress bar's blocks, edits, icons, and the list
// view's own labels around the parent's custom drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/image_list.h"
#include "platform/input.h"
#include "platform/listview.h"
#include "platform/text.h"
#include "tests/platform/pixels.h"
#include "tests/support/message_pump.h"

namespace {

using testing_pixels::CountColour;
using testing_pixels::InkBounds;
using testing_pixels::Screenshot;
using testing_pixels::StrongestInk;
using testing_platform::PumpMessages;

// Control ids of the test dialog, looked up through Item.
constexpr int kCheck = 10;
constexpr int kButton = 11;
constexpr int kBar = 12;
constexpr int kEdit = 13;
constexpr int kIcon = 14;
constexpr int kList = 15;

// One control of each kind drawn here; the last four numbers place and size each control in the
// template.
const DialogItemTemplate kItems[] = {
    {kCheck, ControlKind::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&Vyvážení", 5, 5, 80, 10},
    {kButton, ControlKind::kButton, BS_PUSHBUTTON | WS_TABSTOP, "ZETEL", 5, 20, 50, 14},
    {kBar, ControlKind::kProgressBar, WS_BORDER, nullptr, 5, 40, 100, 10},
    {kEdit, ControlKind::kEdit, ES_AUTOHSCROLL, "hory.jpg", 5, 55, 80, 14},
    {kIcon, ControlKind::kStatic, SS_ICON, nullptr, 110, 5, 20, 20},
    {kList, ControlKind::kListView, LVS_ICON | WS_BORDER, nullptr, 5, 75, 150, 60},
};
const DialogTemplate kTemplate = {
    WS_POPUP | WS_CAPTION | DS_MODALFRAME, "Ovládání", "", 9, 0, 0, 160, 140, kItems};

class ControlDrawingTest : public ::testing::Test {
 protected:
  // Leftover messages are drained and the input state reset before the dialog is made, so each
  // test starts with an empty queue and fresh input.
  void SetUp() override {
    PumpMessages();
    ResetInputState();
    m_dialog = CreateDialogFromTemplate(kTemplate, nullptr, {}, true);
    ASSERT_NE(m_dialog, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_dialog);
    PumpMessages();
    ResetInputState();
  }

  HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

  // A failed capture is reported, but the test goes on with that screenshot.
  Screenshot Shot() const {
    Screenshot shot;
    EXPECT_TRUE(shot.Take(m_dialog));
    return shot;
  }

  // The pixels of a rectangle of a control's client area.
  static int Count(const Screenshot& shot, HWND control, RECT area, int colour) {
    // The area is in the control's client coordinates; it is shifted by where the control's client
    // origin lies in the screenshot before pixels equal to the system colour are counted.
    const POINT origin = shot.FromClient(control, POINT{0, 0});
    OffsetRect(&area, origin.x, origin.y);
    return CountColour([&](int x, int y) { return shot.At(x, y); }, area, GetSysColor(colour));
  }

  static RECT ClientOf(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    return client;
  }

  // Posted mouse input takes screen coordinates, so client points are converted here.
  POINT ScreenPoint(HWND control, POINT client) const {
    ClientToScreen(control, &client);
    return client;
  }

  HWND m_dialog = nullptr;
};

TEST_F(ControlDrawingTest, ACheckBoxShowsItsMarkAfterAClick) {
  HWND check = Item(kCheck);
  const RECT client = ClientOf(check);
  // The box is 13 pixels tall and centred vertically: a client 17 high gives top 2, and the inside
  // is the 9 x 9 = 81 pixels within its 2-pixel sunken edge.
  const int top = (client.bottom - 13) / 2;
  const RECT inside{2, top + 2, 11, top + 11};  // the box within its sunken edge
  Screenshot shot = Shot();
  EXPECT_EQ(Count(shot, check, inside, COLOR_WINDOW), 9 * 9) << "an empty white box";
  EXPECT_EQ(shot.AtClient(check, 0, top), GetSysColor(COLOR_BTNSHADOW)) << "sunken";

  // The click lands near the box's centre, (6, top + 6).
  ASSERT_TRUE(PostClickAt(ScreenPoint(check, POINT{6, top + 6})));
  PumpMessages();
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  shot = Shot();
  const int mark = Count(shot, check, inside, COLOR_WINDOWTEXT);
  EXPECT_GT(mark, 10);
  // Mark and white pixels together fill the inside exactly, so the box holds no third colour after
  // the check.
  EXPECT_EQ(Count(shot, check, inside, COLOR_WINDOW), 9 * 9 - mark);
}

TEST_F(ControlDrawingTest, APushButtonLooksPressedWhileTheMouseButtonIsDownOnIt) {
  HWND button = Item(kButton);
  // Client point (10, 10) lies inside the button, so the press that follows is on it.
  const POINT centre = ScreenPoint(button, POINT{10, 10});
  EXPECT_EQ(Shot().AtClient(button, 1, 1), GetSysColor(COLOR_3DHILIGHT)) << "raised";
  // Only the press is posted; the button must look sunken until the matching release further on.
  ASSERT_TRUE(PostMouseButton(MouseButton::kLeft, true, centre));
  PumpMessages();
  Screenshot pressed = Shot();
  EXPECT_EQ(pressed.AtClient(button, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(pressed.AtClient(button, 1, 1), GetSysColor(COLOR_BTNFACE));
  ASSERT_TRUE(PostMouseButton(MouseButton::kLeft, false, centre));
  PumpMessages();
  EXPECT_EQ(Shot().AtClient(button, 1, 1), GetSysColor(COLOR_3DHILIGHT)) << "up again";

  // The focus shows as a dotted rectangle inside the frame.
  SetFocus(button);
  // The dotted focus rectangle inverts the face four pixels in: (4, 4) is inverted and the next
  // pixel along, (5, 4), keeps the face, as only every other pixel is drawn.
  const int inset = 4;
  const Screenshot focused = Shot();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF inverted =
      RGB(255 - GetRValue(face), 255 - GetGValue(face), 255 - GetBValue(face));
  EXPECT_EQ(focused.AtClient(button, inset, inset), inverted);
  EXPECT_EQ(focused.AtClient(button, inset + 1, inset), face);
}

TEST_F(ControlDrawingTest, ADisabledButtonWritesItsTextInGreyText) {
  // Without the font no text is drawn, and the ink checks below would have nothing to measure.
  if (!TextFontAvailable()) GTEST_SKIP() << "fontconfig finds no DejaVu Sans: no text drawn";
  HWND button = Item(kButton);
  const RECT client = ClientOf(button);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The inside of the frame, in the screenshot.
  auto inside = [&](const Screenshot& shot) {
    // Two pixels come off each side so the frame's edges do not count as text ink.
    const POINT origin = shot.FromClient(button, POINT{2, 2});
    return RECT{origin.x, origin.y, origin.x + client.right - 4, origin.y + client.bottom - 4};
  };
  Screenshot shot = Shot();
  auto at = [&](int x, int y) { return shot.At(x, y); };
  // A score above 0.8 for one text colour and below 0 for the other tells which one the text uses;
  // after EnableWindow(FALSE) the roles swap.
  EXPECT_GT(StrongestInk(at, inside(shot), face, GetSysColor(COLOR_BTNTEXT)), 0.8);
  EXPECT_LT(StrongestInk(at, inside(shot), face, GetSysColor(COLOR_GRAYTEXT)), 0.0);
  EnableWindow(button, FALSE);
  shot = Shot();
  EXPECT_GT(StrongestInk(at, inside(shot), face, GetSysColor(COLOR_GRAYTEXT)), 0.8)
      << "every pixel of the text a blend of the face and grey text";
  EXPECT_LT(StrongestInk(at, inside(shot), face, GetSysColor(COLOR_BTNTEXT)), 0.0);
  // The text stays centred: its ink lies around the middle.
  RECT ink = InkBounds(at, inside(shot), face);
  // The ink box goes back to client coordinates; doubled centres are compared with the width and
  // height, so 3 and 5 allow 1.5 and 2.5 pixels: ink from 30 to 46 in a button 75 wide gives 76
  // against 75.
  const POINT origin = shot.FromClient(button, POINT{0, 0});
  OffsetRect(&ink, -origin.x, -origin.y);
  EXPECT_LE(std::abs((ink.left + ink.right) - client.right), 3);
  EXPECT_LE(std::abs((ink.top + ink.bottom) - client.bottom), 5);
}

TEST_F(ControlDrawingTest, TheProgressBarFillsBlocksUpToItsPosition) {
  HWND bar = Item(kBar);
  const RECT client = ClientOf(bar);
  struct Case {
    int position;
    double filled;  // the share of the inside that is blocks and gaps
  };
  // Pixel (-1, -1) is the border just outside the client area.
  EXPECT_EQ(Shot().AtClient(bar, -1, -1), GetSysColor(COLOR_WINDOWFRAME)) << "WS_BORDER";
  for (const Case c : {Case{0, 0.0}, Case{30, 0.3}, Case{100, 1.0}}) {
    SCOPED_TRACE(c.position);
    SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(c.position), 0);
    const Screenshot shot = Shot();
    // Only the middle row is scanned; last ends as the rightmost highlight pixel, or -1 when there
    // is none.
    const int row = client.bottom / 2;
    int last = -1;
    for (int x = 0; x < client.right; ++x) {
      if (shot.AtClient(bar, x, row) == GetSysColor(COLOR_HIGHLIGHT)) last = x;
    }
    // Inside the edge and a pixel of space: from 2 to the width - 2.
    const int end = 2 + static_cast<int>(c.filled * (client.right - 4));
    if (c.position == 0) {
      EXPECT_EQ(last, -1);
    } else {
      EXPECT_LT(last, end);
      EXPECT_GE(last, end - 3) << "up to the end, or to the gap before it";
    }
  }
}

TEST_F(ControlDrawingTest, AnEditIsWhiteUntilItIsReadOnlyOrDisabled) {
  HWND edit = Item(kEdit);
  const RECT client = ClientOf(edit);
  // The 2-pixel inset skips the sunken edge; all is every pixel inside it.
  const RECT inside{2, 2, client.right - 2, client.bottom - 2};
  const int all = (inside.right - inside.left) * (inside.bottom - inside.top);
  Screenshot shot = Shot();
  const int white = Count(shot, edit, inside, COLOR_WINDOW);
  EXPECT_GT(white, all / 2);
  EXPECT_EQ(shot.AtClient(edit, 0, 0), GetSysColor(COLOR_BTNSHADOW)) << "sunken";
  // Read-only turns the whole background to the face colour; the face count equals the earlier
  // white count because the text pixels stay put.
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  shot = Shot();
  EXPECT_EQ(Count(shot, edit, inside, COLOR_WINDOW), 0);
  EXPECT_EQ(Count(shot, edit, inside, COLOR_BTNFACE), white) << "the text stays where it was";
  if (TextFontAvailable()) {
    EXPECT_LT(white, all) << "the text is drawn";
  }
}

TEST_F(ControlDrawingTest, AnIconStaticDrawsItsIcon) {
  HWND icon = Item(kIcon);
  // (16, 16) is the face colour while no icon is set.
  EXPECT_EQ(Shot().AtClient(icon, 16, 16), GetSysColor(COLOR_BTNFACE)) << "no icon yet";
  SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_HAND)), 0);
  // Above 150 red and below 100 green at (16, 3) shows the icon was drawn rather than the face.
  const COLORREF centre = Shot().AtClient(icon, 16, 3);
  EXPECT_GT(GetRValue(centre), 150u) << "the red disc";
  EXPECT_LT(GetGValue(centre), 100u);
}

// A parent whose custom drawing is set per test: at the item stage it may
// fill a rectangle through the item's context, and it answers as told.
class CustomDrawParent {
 public:
  // Filled through the item's context at each item-stage notification.
  RECT fill{};  // client coordinates of the list; empty: nothing
  // Returned at the item stage; at CDDS_PREPAINT the parent asks for item notifications instead.
  LRESULT answer = CDRF_DODEFAULT;
  // Every context received at a stage other than prepaint, in order.
  std::vector<HDC> contexts;

  // The procedure captures this, so the parent must outlive any dialog built with it; other
  // WM_NOTIFY codes get 0, and any other message goes to DefWindowProc.
  WindowProc Procedure() {
    return [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message != WM_NOTIFY) return DefWindowProc(hwnd, message, wParam, lParam);
      const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
      if (draw->hdr.code != NM_CUSTOMDRAW) return 0;
      if (draw->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      contexts.push_back(draw->hdc);
      if (!IsRectEmpty(&fill)) FillRect(draw->hdc, &fill, GetSysColorBrush(COLOR_INFOBK));
      return answer;
    };
  }
};

TEST_F(ControlDrawingTest, TheListDrawsLabelsAfterTheCustomDrawingOfEachItem) {
  // The fixture's dialog is replaced by one with the parent's procedure, so the list's custom
  // drawing notifications reach it.
  DestroyWindow(m_dialog);
  CustomDrawParent parent;
  m_dialog = CreateDialogFromTemplate(kTemplate, nullptr, parent.Procedure(), true);
  HWND list = Item(kList);
  // A 60 x 30 image list gives icon items an image area above their labels; items sit 70 pixels
  // apart so their boxes do not overlap.
  HIMAGELIST images = ImageList_Create(60, 30, ILC_COLOR24, 1, 1);
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  for (int i = 0; i < 2; ++i) {
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char*>("abc.jpg");
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    POINT at{5 + 70 * i, 5};
    SendMessage(list, LVM_SETITEMPOSITION32, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&at));
  }
  LVITEM state;
  // Item 0 is selected and focused, item 1 only selected.
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  state.state = state.stateMask = LVIS_SELECTED;
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));

  auto labelOf = [&](int index) {
    RECT label;
    // LVIR_LABEL goes in left before the call, as the code saying which of the item's rectangles
    // to return.
    label.left = LVIR_LABEL;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(&label));
    return label;
  };
  // Item 0 drawn by default: the label selected and focused. Item 1 answered
  // CDRF_SKIPDEFAULT: no label at all.
  parent.answer = CDRF_DODEFAULT;
  // The pump paints both items by default; then only item 1 is redrawn, now answered
  // CDRF_SKIPDEFAULT, so its selected label is left unpainted.
  PumpMessages();
  parent.answer = CDRF_SKIPDEFAULT;
  SendMessage(list, LVM_REDRAWITEMS, 1, 1);
  Screenshot shot = Shot();
  const RECT label0 = labelOf(0);
  const RECT label1 = labelOf(1);
  // The label's box: as wide as the text and its padding, centred.
  HDC dc = GetDC(list);
  SIZE text;
  GetTextExtentPoint32(dc, "abc.jpg", -1, &text);
  ReleaseDC(list, dc);
  // The highlighted box is the text width plus padding on both sides, capped at the label
  // rectangle and centred in it: with room 70, text 40 and padding 2, width is 44 and it starts 13
  // pixels in.
  const int room = label0.right - label0.left;
  const int width = std::min<int>(text.cx + 2 * kListLabelPadding, room);
  RECT box{label0.left + (room - width) / 2, label0.top, 0, label0.bottom};
  box.right = box.left + width;
  RECT inside = box;
  // Shrinking by one pixel skips the dotted focus border, leaving the fill, more than half of
  // which must be highlight.
  InflateRect(&inside, -1, -1);
  EXPECT_GT(Count(shot, list, inside, COLOR_HIGHLIGHT),
            (inside.right - inside.left) * (inside.bottom - inside.top) / 2);
  if (TextFontAvailable()) {
    const POINT origin = shot.FromClient(list, POINT{0, 0});
    OffsetRect(&inside, origin.x, origin.y);
    EXPECT_GT(StrongestInk([&](int x, int y) { return shot.At(x, y); }, inside,
                           GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)),
              0.8);
  }
  // The pixel just left of the box is the window colour, so the highlight covers the text box, not
  // the whole label rectangle.
  EXPECT_EQ(shot.AtClient(list, box.left - 1, box.top + 5), GetSysColor(COLOR_WINDOW));
  // Item 1's whole label rectangle stays the window colour although it is selected.
  EXPECT_EQ(Count(shot, list, label1, COLOR_WINDOW),
            (label1.right - label1.left) * (label1.bottom - label1.top));
  // The focus rectangle: every other pixel of the box's border inverted.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The focus rectangle inverts the highlight, alternating from the box's corner: left edge
  // inverted, one pixel on plain, two on inverted again.
  const COLORREF dotted =
      RGB(255 - GetRValue(highlight), 255 - GetGValue(highlight), 255 - GetBValue(highlight));
  EXPECT_EQ(shot.AtClient(list, box.left, box.top), dotted);
  EXPECT_EQ(shot.AtClient(list, box.left + 1, box.top), highlight);
  EXPECT_EQ(shot.AtClient(list, box.left + 2, box.top), dotted);

  // The item's context is real and clipped to the list's client area and
  // the update rectangle: a fill far beyond the item stays within them.
  ASSERT_FALSE(parent.contexts.empty());
  EXPECT_NE(parent.contexts.back(), nullptr);
  // A fill from -500 to 500 through the item context during a full repaint must cover the client
  // area exactly: the count equals its area, and growing the rectangle by 3 pixels finds no more.
  parent.fill = RECT{-500, -500, 500, 500};
  InvalidateRect(list, nullptr, TRUE);
  shot = Shot();
  RECT client = ClientOf(list);
  const int area = client.right * client.bottom;
  EXPECT_EQ(Count(shot, list, client, COLOR_INFOBK), area);
  InflateRect(&client, 3, 3);
  EXPECT_EQ(Count(shot, list, client, COLOR_INFOBK), area) << "nothing outside";

  // The fill is cleared and the list repainted, then the large fill is used while only item 0 is
  // redrawn, and the count must equal that item's bounds.
  parent.fill = RECT{};
  InvalidateRect(list, nullptr, TRUE);
  PumpMessages();
  parent.fill = RECT{-500, -500, 500, 500};
  SendMessage(list, LVM_REDRAWITEMS, 0, 0);
  shot = Shot();
  RECT bounds;
  // LVIR_BOUNDS asks for the item's whole rectangle, icon and label together.
  bounds.left = LVIR_BOUNDS;
  SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
  EXPECT_EQ(Count(shot, list, ClientOf(list), COLOR_INFOBK),
            (bounds.right - bounds.left) * (bounds.bottom - bounds.top))
      << "the redrawn item's bounds alone";
  // The dialog goes before the image list it uses, and before parent, whose procedure it holds.
  DestroyWindow(m_dialog);
  m_dialog = nullptr;
  ImageList_Destroy(images);
}

}  // namespace
