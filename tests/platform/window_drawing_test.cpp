// Windows drawing on their top-level window's surface: screenshots with the
// headless frame and caption, children clipped to their parents and to the
// update rectangle, what changes invalidate, and message loops that end
// because nothing paints when nothing changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/image_list.h"
#include "platform/listview.h"
#include "platform/text.h"
#include "tests/platform/pixels.h"
#include "tests/support/message_pump.h"

namespace {

using testing_pixels::CountColour;
using testing_pixels::InkBounds;
using testing_pixels::Screenshot;

// Takes and dispatches messages, at most limit of them: a loop that would
// never end shows as a count that reaches the limit.
int PumpAtMost(int limit) {
  // Every message taken counts, paint or not. A result of zero means the queue was empty and no
  // window needed painting, and a result equal to limit means the pump was cut off.
  int taken = 0;
  MSG msg;
  // The limit is tested before PeekMessage, so a message past the limit stays queued for the next
  // pump instead of being removed uncounted.
  while (taken < limit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ++taken;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return taken;
}

// A window that fills its whole client area with its colour whenever it
// paints (the paint context clips it).
struct FilledWindow {
  HWND hwnd = nullptr;
  COLORREF colour;

  FilledWindow(HWND parent, RECT rect, COLORREF fill, const char* className = "") : colour(fill) {
    WindowDesc desc;
    desc.parent = parent;
    // A window with no parent becomes a top-level popup with a surface of its own that a
    // screenshot can take; with a parent it is a child drawn on its top-level window's surface.
    desc.style = WS_VISIBLE | (parent != nullptr ? WS_CHILD : WS_POPUP);
    desc.rect = rect;
    desc.className = className;
    // The lambda captures this and reads colour at each paint, not at creation, so a test can
    // change colour and invalidate to see the new fill.
    desc.proc = [this](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      // Every message but WM_PAINT goes to the default procedure, so the window's frame and
      // background handling stay the platform's.
      if (message != WM_PAINT) return DefWindowProc(h, message, wParam, lParam);
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(h, &paint);
      RECT client;
      // The fill covers the whole client rectangle rather than paint.rcPaint, so only the paint
      // context's clipping limits what changes, which the update-rectangle checks rely on.
      GetClientRect(h, &client);
      HBRUSH brush = CreateSolidBrush(colour);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      EndPaint(h, &paint);
      return 0;
    };
    hwnd = CreatePlatformWindow(std::move(desc));
  }
  ~FilledWindow() { DestroyWindow(hwnd); }
};

constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kGreen = RGB(0, 180, 0);

class WindowDrawingTest : public ::testing::Test {
 protected:
  // Messages are pumped around each test so that paints left over by one test are not counted in
  // the next.
  void SetUp() override { testing_platform::PumpMessages(); }
  void TearDown() override { testing_platform::PumpMessages(); }
};

// The colours of a window's pixels over a rectangle of its screenshot.
std::function<COLORREF(int, int)> Reader(const Screenshot& shot) {
  // The lambda holds a reference to shot, so it reads whatever shot holds at each call, including
  // after a later Take, and must not outlive it.
  return [&shot](int x, int y) { return shot.At(x, y); };
}

TEST_F(WindowDrawingTest, AScreenshotShowsTheFrameTheCaptionAndTheBackground) {
  static const DialogItemTemplate kItems[] = {
      {10, ControlKind::kStatic, SS_LEFT, "Panorama", 60, 30, 50, 8},
  };
  const DialogTemplate dialogTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                         "Spojení",
                                         "",
                                         9,
                                         20,
                                         20,
                                         120,
                                         60,
                                         kItems};
  HWND dialog = CreateDialogFromTemplate(dialogTemplate, nullptr, {}, true);
  ASSERT_NE(dialog, nullptr);
  Screenshot shot;
  ASSERT_TRUE(shot.Take(dialog));
  RECT window;
  GetWindowRect(dialog, &window);
  // The screenshot covers the whole window rectangle, frame and caption included, not just the
  // client area.
  EXPECT_EQ(shot.width, window.right - window.left);
  EXPECT_EQ(shot.height, window.bottom - window.top);

  // The client origin mapped into screenshot coordinates gives the frame width as its x; its y
  // must be the frame plus the caption height.
  const POINT client = shot.FromClient(dialog, POINT{0, 0});
  const int frame = client.x;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(client.y, frame + caption);
  // The outermost pixel at two opposite corners is the dark shadow, while one pixel in, halfway
  // down the left edge, the frame shows button face.
  EXPECT_EQ(shot.At(0, 0), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(shot.At(shot.width - 1, shot.height - 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(shot.At(1, shot.height / 2), GetSysColor(COLOR_BTNFACE)) << "the frame";
  // The caption band starts at the frame's inner corner and is caption pixels tall, so its first
  // row and its last row (frame + caption - 1) both show the active caption colour.
  EXPECT_EQ(shot.At(frame, frame), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(shot.At(frame + 1, frame + caption - 1), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(shot.AtClient(dialog, 2, 2), GetSysColor(COLOR_BTNFACE)) << "a dialog's client";

  // The title is in the caption: written in the caption text colour, and
  // gone when the title is.
  const RECT title{frame + 2, frame, frame + 80, frame + caption};
  const COLORREF captionColour = GetSysColor(COLOR_ACTIVECAPTION);
  // Text is drawn only when a font is available, so caption ink is expected only then; the blank
  // check after clearing the title holds either way.
  if (TextFontAvailable()) {
    EXPECT_GT(CountColour(Reader(shot), title, GetSysColor(COLOR_CAPTIONTEXT)), 0);
  }
  // Clearing the title must repaint the caption, otherwise the old title's ink would remain inside
  // title and the bounds below would not be empty.
  SetWindowText(dialog, "");
  ASSERT_TRUE(shot.Take(dialog));
  const RECT blank = InkBounds(Reader(shot), title, captionColour);
  EXPECT_TRUE(IsRectEmpty(&blank)) << "the caption was painted again";
  DestroyWindow(dialog);

  // Any other window's client area is COLOR_WINDOW.
  FilledWindow plain(nullptr, RECT{0, 0, 50, 40}, kRed);
  // Once the procedure is replaced by an empty one, the repaint asked for by InvalidateRect no
  // longer fills red, and all 50 by 40 pixels must show COLOR_WINDOW.
  SetWindowProcedure(plain.hwnd, {});
  InvalidateRect(plain.hwnd, nullptr, FALSE);
  ASSERT_TRUE(shot.Take(plain.hwnd));
  EXPECT_EQ(CountColour(Reader(shot), RECT{0, 0, 50, 40}, GetSysColor(COLOR_WINDOW)), 50 * 40);
}

TEST_F(WindowDrawingTest, AChildIsClippedToItsParentsAndToTheUpdateRectangle) {
  // The top window is 100 by 80. The parent spans (10, 10) to (60, 50) in it, and the child spans
  // (40, 30) to (90, 70) in the parent, which is (50, 40) to (100, 80) in the top window.
  FilledWindow top(nullptr, RECT{300, 200, 400, 280}, GetSysColor(COLOR_BTNFACE), "Dialog");
  FilledWindow parent(top.hwnd, RECT{10, 10, 60, 50}, GetSysColor(COLOR_WINDOW));
  FilledWindow child(parent.hwnd, RECT{40, 30, 90, 70}, kRed);  // reaches past its parent
  Screenshot shot;
  ASSERT_TRUE(shot.Take(top.hwnd));
  const RECT all{0, 0, 100, 80};
  // The child shows only where it overlaps its parent, from (50, 40) to the parent's far corner
  // (60, 50), which is 10 by 10 red pixels.
  const RECT shown{50, 40, 60, 50};
  // Every non-red pixel is mapped to black and ink is measured against black, so the bounds cover
  // the red pixels alone.
  RECT red = InkBounds([&](int x, int y) { return shot.At(x, y) == kRed ? kRed : RGB(0, 0, 0); },
                       all, RGB(0, 0, 0));
  EXPECT_TRUE(EqualRect(&red, &shown));
  EXPECT_EQ(CountColour(Reader(shot), all, kRed), 10 * 10);

  // Painting a part: only that part changes.
  child.colour = kGreen;
  // In child coordinates this is the top-left 4 by 3, which is (50, 40) to (54, 43) on the
  // surface. The pixel at (54, 40) lies just outside it and must keep the old red.
  const RECT part{0, 0, 4, 3};
  InvalidateRect(child.hwnd, &part, FALSE);
  ASSERT_TRUE(shot.Take(top.hwnd));
  EXPECT_EQ(CountColour(Reader(shot), all, kGreen), 4 * 3);
  EXPECT_EQ(shot.At(50, 40), kGreen);
  EXPECT_EQ(shot.At(54, 40), kRed);

  // A context of its own (GetDC) is clipped the same way.
  HDC dc = GetDC(child.hwnd);
  // The rectangle reaches far past the child on every side, so a count of exactly 10 by 10 shows
  // that a GetDC context is clipped to the child's visible part within its parent.
  const RECT everything{-100, -100, 100, 100};
  FillRect(dc, &everything, GetSysColorBrush(COLOR_HIGHLIGHT));
  ReleaseDC(child.hwnd, dc);
  ASSERT_TRUE(shot.Take(top.hwnd));
  EXPECT_EQ(CountColour(Reader(shot), all, GetSysColor(COLOR_HIGHLIGHT)), 10 * 10);

  // Moved, the child leaves no trace: its parent paints where it was.
  MoveWindow(child.hwnd, 0, 0, 10, 10, TRUE);
  ASSERT_TRUE(shot.Take(top.hwnd));
  EXPECT_EQ(shot.At(55, 45), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(CountColour(Reader(shot), all, kGreen), 10 * 10);
  EXPECT_EQ(shot.At(10, 10), kGreen);

  // Hidden, the parent leaves its own parent's background behind.
  ShowWindow(parent.hwnd, SW_HIDE);
  ASSERT_TRUE(shot.Take(top.hwnd));
  EXPECT_EQ(CountColour(Reader(shot), all, GetSysColor(COLOR_BTNFACE)), 100 * 80);
}

TEST_F(WindowDrawingTest, ResizingATopLevelWindowGivesItANewSurfacePaintedWhole) {
  FilledWindow top(nullptr, RECT{0, 0, 40, 30}, kRed);
  Screenshot shot;
  ASSERT_TRUE(shot.Take(top.hwnd));
  EXPECT_EQ(CountColour(Reader(shot), RECT{0, 0, 40, 30}, kRed), 40 * 30);
  // After the move the window is 70 by 20, and the whole new surface, including the area beyond
  // the old 40 by 30, must be painted red.
  MoveWindow(top.hwnd, 5, 5, 70, 20, TRUE);
  ASSERT_TRUE(shot.Take(top.hwnd));
  EXPECT_EQ(shot.width, 70);
  EXPECT_EQ(shot.height, 20);
  EXPECT_EQ(CountColour(Reader(shot), RECT{0, 0, 70, 20}, kRed), 70 * 20);
  EXPECT_FALSE(CaptureWindow(reinterpret_cast<HWND>(0xbad), nullptr, nullptr, nullptr));
  FilledWindow child(top.hwnd, RECT{0, 0, 5, 5}, kGreen);
  EXPECT_FALSE(CaptureWindow(child.hwnd, nullptr, nullptr, nullptr)) << "not a top-level window";
}

TEST_F(WindowDrawingTest, ChangesPaintOnceAndUnchangedWindowsNeverPaint) {
  static const DialogItemTemplate kItems[] = {
      {10, ControlKind::kStatic, SS_LEFT, "Stav", 5, 5, 80, 8},
      {11, ControlKind::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&Vyvážení", 5, 15, 80, 10},
      {12, ControlKind::kProgressBar, WS_BORDER, nullptr, 5, 28, 100, 10},
      {13, ControlKind::kButton, BS_PUSHBUTTON, "OK", 5, 42, 50, 14},
      {14, ControlKind::kListView, LVS_ICON | WS_BORDER, nullptr, 5, 60, 100, 40},
      {15, ControlKind::kEdit, ES_AUTOHSCROLL, "", 60, 42, 50, 12},
  };
  const DialogTemplate dialogTemplate = {
      WS_POPUP | WS_CAPTION, "Stav", "", 9, 0, 0, 120, 110, kItems};
  HWND dialog = CreateDialogFromTemplate(dialogTemplate, nullptr, {}, true);
  ASSERT_NE(dialog, nullptr);
  HWND list = GetDlgItem(dialog, 14);
  HIMAGELIST images = ImageList_Create(40, 20, ILC_COLOR24, 1, 1);
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<char*>("a.jpg");
  SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  // The first pump must take the new dialog's paints, and the second must find nothing; this gives
  // the quiet starting point that every case below relies on.
  EXPECT_GT(PumpAtMost(100), 0) << "a new dialog paints";
  EXPECT_EQ(PumpAtMost(100), 0) << "and then it is painted";

  // Only the selected bit is in stateMask, so each call sets or clears selection on item 0 without
  // touching its other state bits.
  auto item2 = [&](UINT state) {
    LVITEM states;
    states.state = state;
    states.stateMask = LVIS_SELECTED;
    SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&states));
  };
  auto itemText = [&](const char* text) {
    LVITEM change;
    change.pszText = const_cast<char*>(text);
    SendMessage(list, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&change));
  };
  struct Case {
    const char* change;
    std::function<void()> act;
    bool paints;
  };
  // The cases run in order, and each builds on the state the previous one left. Every "same" or
  // "again" case repeats the change before it and must not paint because nothing visible changed;
  // scrolling by 0, 0 moves nothing and must not paint either.
  const Case cases[] = {
      {"static text", [&] { SetWindowText(GetDlgItem(dialog, 10), "Hotovo"); }, true},
      {"the same text", [&] { SetWindowText(GetDlgItem(dialog, 10), "Hotovo"); }, false},
      {"check", [&] { SendMessage(GetDlgItem(dialog, 11), BM_SETCHECK, BST_CHECKED, 0); }, true},
      {"the same check", [&] { SendMessage(GetDlgItem(dialog, 11), BM_SETCHECK, BST_CHECKED, 0); },
       false},
      {"bar position", [&] { SendMessage(GetDlgItem(dialog, 12), PBM_SETPOS, 40, 0); }, true},
      {"the same position", [&] { SendMessage(GetDlgItem(dialog, 12), PBM_SETPOS, 40, 0); }, false},
      {"disabled", [&] { EnableWindow(GetDlgItem(dialog, 13), FALSE); }, true},
      {"typed", [&] { SendMessage(GetDlgItem(dialog, 15), WM_CHAR, 'x', 0); }, true},
      {"item selected", [&] { item2(LVIS_SELECTED); }, true},
      {"item selected again", [&] { item2(LVIS_SELECTED); }, false},
      {"item text", [&] { itemText("b.jpg"); }, true},
      {"the same item text", [&] { itemText("b.jpg"); }, false},
      {"scrolled", [&] { SendMessage(list, LVM_SCROLL, 0, 0); }, false},
      {"title", [&] { SetWindowText(dialog, "Hotovo"); }, true},
      {"moved", [&] { MoveWindow(GetDlgItem(dialog, 13), 8, 70, 75, 23, TRUE); }, true},
      {"hidden", [&] { ShowWindow(GetDlgItem(dialog, 13), SW_HIDE); }, true},
      {"hidden again", [&] { ShowWindow(GetDlgItem(dialog, 13), SW_HIDE); }, false},
  };
  // For each case the test acts, then runs a first pump that must stop below the limit and take
  // messages only if the case expects a paint. A second pump must then find the queue empty,
  // showing that nothing keeps asking to paint.
  for (const Case& c : cases) {
    // All cases share the same three expectations, so the trace names the case in any failure
    // message.
    SCOPED_TRACE(c.change);
    c.act();
    const int first = PumpAtMost(100);
    EXPECT_LT(first, 100) << "the pump ends";
    EXPECT_EQ(first > 0, c.paints);
    EXPECT_EQ(PumpAtMost(100), 0) << "a second pump takes no WM_PAINT";
  }
  DestroyWindow(dialog);
  ImageList_Destroy(images);
}

}  // namespace
