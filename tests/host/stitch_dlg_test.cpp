// The Panorama dialog worked in-process through posted input: its icon,
// the messages the grid posts, the panel of a maximized window, and what is
// locked while a stitch runs. (Scripted sessions through the loaded library
// cover the rest, in tests/apps.)
#include "dialogs/stitch_dlg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "host/stitch_app.h"
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "resources/rivoza_resources.h"
#include "tests/support/test_images.h"

namespace {

using testing_images::Crop;
using testing_images::MakeTexture;
using testing_images::OwnedImage;

// Host images cut from one picture by path: "left" and "right" overlap.
class PictureHost final : public RUZUdazuvUvarurade {
 public:
  // Holds one of the host's pictures by reference, so the OwnedImage it is given must outlive it;
  // here all three sources are members of PictureHost.
  class Image final : public HostImage {
   public:
    // The size is narrowed to int16_t, which holds these 180 x 120 crops; Allocate may later
    // overwrite it without touching the source pixels.
    explicit Image(const OwnedImage& source) : m_source(source) {
      m_width = static_cast<std::int16_t>(source->width);
      m_height = static_cast<std::int16_t>(source->height);
    }
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved4() override {}
    // Only records the requested size and reports success; no pixel memory is made, so reads keep
    // coming from the source picture.
    int Allocate(int, std::int16_t width, std::int16_t height, int) override {
      m_width = width;
      m_height = height;
      return 0;
    }
    // Copies each row from rect->top up to rect->bottom, always from column 0 and always the
    // source's full width at 3 bytes a pixel, placing row y at buffer + y * stride; with a
    // 180-wide crop and a stride of 540, row 5 goes to byte 2700.
    int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int, int) override {
      for (int y = rect->top; y < rect->bottom; ++y) {
        std::memcpy(buffer + y * stride, m_source.At(0, y),
                    static_cast<std::size_t>(3 * m_source->width));
      }
      return 0;
    }
    // Takes and drops everything written; the result is judged by the count TakeResultImage keeps.
    int WritePixels(const unsigned char*, int, const HostRect*, int, int, int) override {
      return 0;
    }

   private:
    const OwnedImage& m_source;
  };

  // m_result is built from m_left and keeps a reference to it, so it must stay declared after
  // m_left to name an image already built. The crops are 180 wide from x 0 and x 120, so they
  // share columns 120 to 179, 60 in all, of the 300 x 120 texture.
  PictureHost()
      : m_picture(MakeTexture(300, 120, 5)),
        m_left(Crop(m_picture, 0, 0, 180, 120)),
        m_right(Crop(m_picture, 120, 0, 180, 120)),
        m_result(m_left) {}

  void Reserved0() override {}
  HostImage* CreateResultImage() override { return &m_result; }
  // Any path other than exactly "right" gets the left crop; the new Image stays with the caller
  // until ReleaseImage deletes it.
  int LoadImageFile(const char* path, HostImage** image, float*, float*, char*) override {
    *image = new Image(std::strcmp(path, "right") == 0 ? m_right : m_left);
    return 0;
  }
  // The stitch test expects exactly one hand-over for a successful run.
  void TakeResultImage(HostImage*) override { ++taken; }
  void ReleaseImage(HostImage* image) override { delete static_cast<Image*>(image); }

  int taken = 0;

 private:
  OwnedImage m_picture;
  OwnedImage m_left;
  OwnedImage m_right;
  Image m_result;
};

// Answers boxes with their default, acts when the completion dialog opens,
// and calls back while the progress dialog shows.
class Person : public UserResponder, public WindowObserver {
 public:
  // Installs itself as the responder and keeps whatever was there, so Person objects destroyed in
  // reverse order each restore the one before.
  Person() : m_previous(SetUserResponder(this)) { AddWindowObserver(this); }
  ~Person() override {
    RemoveWindowObserver(this);
    SetUserResponder(m_previous);
  }
  // Only the completion dialog's template calls onFinish; other modal dialogs are ignored.
  void ModalDialogOpened(HWND dialog, UINT templateId) override {
    if (templateId == IDD_FINISH && onFinish) onFinish(dialog);
  }
  // Reacts only to a state change of a window of the progress bar's class; the callback is moved
  // out and cleared before it runs, so any change caused while it runs, or later, finds onProgress
  // empty and it fires once.
  void WindowChanged(HWND hwnd, WindowEvent event) override {
    if (event == WindowEvent::kStateChanged && onProgress &&
        GetWindowClassName(hwnd) == ControlClassName(ControlKind::kProgressBar)) {
      auto act = std::move(onProgress);
      onProgress = nullptr;
      act();
    }
  }

  std::function<void(HWND)> onFinish;
  std::function<void()> onProgress;  // once, at the bar's first change

 private:
  UserResponder* m_previous;
};

// Drains every queued message without waiting and returns once the queue is empty; messages under
// a root of class "Dialog" go through IsDialogMessage first, so keys such as Enter and Tab act as
// dialog navigation.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (root != nullptr && GetWindowClassName(root) == "Dialog" && IsDialogMessage(root, &msg)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Screen coordinates, rounded down by integer division: a window from 10 to 21 across gives x 15.
POINT CentreOf(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class StitchDlgTest : public ::testing::Test {
 protected:
  // Host and dialog pointer are given to the app before the dialog is created, and the final Pump
  // delivers what creating and showing posted, so each test starts from a settled window.
  void SetUp() override {
    ClearShownMessageBoxes();
    ResetInputState();
    ASSERT_TRUE(m_main.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host",
                                RECT{50, 40, 950, 720}, nullptr));
    SetMainWindow(m_main.m_hWnd);
    TheStitchApp().m_pHost = &m_host;
    m_dialog = new CStitchDlg(nullptr);
    TheStitchApp().m_pDialog = m_dialog;
    ASSERT_TRUE(m_dialog->Create(IDD_PANORAMA, &m_main));
    m_dialog->ShowWindow(SW_SHOW);
    m_hwnd = m_dialog->m_hWnd;
    Pump();
  }
  // The app's pointer, not m_dialog, decides whether to destroy: a test that ends the component
  // leaves it null, and nothing is destroyed twice.
  void TearDown() override {
    if (TheStitchApp().m_pDialog != nullptr) TheStitchApp().m_pDialog->DestroyWindow();
    TheStitchApp().m_pHost = nullptr;
    SetMainWindow(nullptr);
    m_main.DestroyWindow();
    Pump();
  }
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
  void Click(int id) {
    ASSERT_TRUE(PostClickAt(CentreOf(Item(id)))) << id;
    Pump();
  }

  // Declared first, so the module state is entered before the other members are built and left
  // only after all of them are destroyed.
  CModuleStateGuard m_guard{RivozaModuleState()};
  CWnd m_main;
  PictureHost m_host;
  CStitchDlg* m_dialog = nullptr;
  HWND m_hwnd = nullptr;
};

TEST_F(StitchDlgTest, TheIconIsTheComponentsOwnInBothSizes) {
  // ICON_SMALL asks for the 16 x 16 icon, which must be the same handle as the component's own
  // resource loaded at that size.
  auto* icon = reinterpret_cast<HICON>(SendMessage(m_hwnd, WM_GETICON, ICON_SMALL, 0));
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(GetIconPixels(icon, &width, &height, &pixels));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);
  // Loaded from the component's own tables, whatever module is in front.
  EXPECT_EQ(icon, LoadImage(RivozaResourceInstance(), MAKEINTRESOURCE(IDI_PANORAMA), IMAGE_ICON,
                            16, 16, LR_DEFAULTCOLOR));
  auto* large = static_cast<HICON>(LoadImage(RivozaResourceInstance(),
                                             MAKEINTRESOURCE(IDI_PANORAMA), IMAGE_ICON, 32, 32,
                                             LR_DEFAULTCOLOR));
  std::vector<std::uint32_t> largePixels;
  ASSERT_TRUE(GetIconPixels(large, &width, &height, &largePixels));
  EXPECT_EQ(width, 32);
  // The large icon is the small one drawn twice as big.
  for (int y = 0; y < 32; ++y) {
    // Pixel (x, y) of the large icon is compared with (x / 2, y / 2) of the small one, so (5, 7)
    // reads small index 3 * 16 + 2 = 50.
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(largePixels[y * 32 + x], pixels[(y / 2) * 16 + x / 2]) << x << "," << y;
    }
  }
}

TEST_F(StitchDlgTest, GridMessagesAreShownInBoxesOfTheDialog) {
  struct Case {
    WPARAM kind;
    LPARAM value;
    std::string text;
  };
  const Case cases[] = {
      {0, IDS_ONLY_EMPTY_CELLS, "Snímky smí být přesunuty pouze do prázdných buněk."},
      {0, IDS_TOO_MANY_IMAGES,
       "Není možné spojit více než 16 snímků. Některé snímky byly automaticky vyjmuty."},
      {1, ENOENT, std::strerror(ENOENT)},
      {7, IDS_ONLY_EMPTY_CELLS, ""},
  };
  // wParam carries the kind: kind 0 a string resource id, kind 1 an errno shown through strerror,
  // and kind 7 still one box but with empty text. Boxes are cleared before each post, so the
  // single box counted is the one this message caused.
  for (const Case& c : cases) {
    ClearShownMessageBoxes();
    PostMessage(m_hwnd, WM_USER + 1, c.kind, c.value);
    Pump();
    ASSERT_EQ(ShownMessageBoxes().size(), 1u) << c.text;
    const MessageBoxInfo& box = ShownMessageBoxes()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "Davuvuvu 2V");
    EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, m_hwnd);
  }
}

TEST_F(StitchDlgTest, AMaximizedDialogShowsAndHidesThePanelWithoutChangingSize) {
  // Maximized and with the panel collapsed, the balance option starts disabled; clicking the
  // settings button must open the panel inside the same window rectangle.
  ShowWindow(m_hwnd, SW_MAXIMIZE);
  Pump();
  RECT before;
  GetWindowRect(m_hwnd, &before);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_BALANCE)));
  Click(IDC_SETTINGS);
  RECT after;
  GetWindowRect(m_hwnd, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(GetWindowTextString(Item(IDC_SETTINGS)), "<< &Nastavení");
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_BALANCE)));
  EXPECT_FALSE(m_dialog->m_collapsed);
  // The panel sits at the bottom of the maximized window.
  RECT client;
  GetClientRect(m_hwnd, &client);
  RECT group;
  GetWindowRect(Item(IDC_STITCH_OPTIONS), &group);
  // The group's bottom edge, turned into client coordinates, must land within the last 40 pixels
  // of the client area, e.g. 620 against a client bottom of 640.
  POINT bottom{0, group.bottom};
  ScreenToClient(m_hwnd, &bottom);
  EXPECT_LE(bottom.y, client.bottom);
  EXPECT_GT(bottom.y, client.bottom - 40);
}

TEST_F(StitchDlgTest, WhileAStitchRunsTheCellsButtonsAndCloseBoxAreLocked) {
  const char* paths[] = {"left", "right"};
  // Through LoadImageFile, "left" and "right" pick the two overlapping crops of PictureHost.
  m_dialog->m_grid.InsertPaths(0, 2, paths);
  Pump();
  bool gridLocked = false;
  bool closeLocked = false;
  bool mainLocked = false;
  Person person;
  // Runs during the stitch, at the progress bar's first change; the close and the click are only
  // posted, and the dialog still existing afterwards shows the close was refused.
  person.onProgress = [&] {
    gridLocked = !IsWindowEnabled(Item(IDC_CELL_GRID));
    mainLocked = !IsWindowEnabled(m_main.m_hWnd);
    // The person tries to close the dialog and to click a cell meanwhile.
    PostMessage(m_hwnd, WM_CLOSE, 0, 0);
    PostClickAt(CentreOf(Item(IDC_CELL_GRID)));
    closeLocked = !IsWindowEnabled(Item(IDCANCEL));
  };
  bool finishShown = false;
  // The keep-the-dialog button and then Enter are posted, so the completion dialog gets the choice
  // once its messages are handled.
  person.onFinish = [&](HWND finish) {
    finishShown = true;
    PostClick(GetDlgItem(finish, IDC_CLOSE_PANORAMA));  // keep the dialog
    PostKey(VK_RETURN);
  };
  // The stitch, with its progress and completion dialogs, is over by the time this returns, as
  // every check below relies on.
  Click(IDOK);
  EXPECT_TRUE(gridLocked);
  EXPECT_TRUE(mainLocked);
  EXPECT_TRUE(closeLocked);
  EXPECT_TRUE(finishShown);
  // A zero result and one taken image mean the stitch finished and handed its result to the host
  // exactly once.
  EXPECT_EQ(m_dialog->m_lastResult, 0);
  EXPECT_EQ(m_host.taken, 1);
  ASSERT_TRUE(IsWindow(m_hwnd)) << "the close box was refused during the stitch";
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_CELL_GRID)));
  EXPECT_TRUE(IsWindowEnabled(Item(IDCANCEL)));
  EXPECT_TRUE(IsWindowEnabled(m_main.m_hWnd));
}

TEST_F(StitchDlgTest, TheStitchButtonFollowsTheHostWindowOnlyWhileTheDialogIsEnabled) {
  HWND stitch = Item(IDOK);
  // Moving the mouse over the grid and pumping gives the dialog a message on which the Stitch
  // button follows the host window's enabled state.
  auto hover = [&] {
    PostMouseMove(CentreOf(Item(IDC_CELL_GRID)));
    Pump();
  };
  EnableWindow(m_main.m_hWnd, FALSE);
  hover();
  EXPECT_FALSE(IsWindowEnabled(stitch));
  EnableWindow(m_main.m_hWnd, TRUE);
  hover();
  EXPECT_TRUE(IsWindowEnabled(stitch));

  // A disabled dialog keeps the button as the stitch left it.
  EnableWindow(m_hwnd, FALSE);
  // With the dialog disabled the button follows m_okLocked instead; WM_NULL is sent only to make
  // the dialog handle a message and update the button.
  m_dialog->m_okLocked = true;
  SendMessage(m_hwnd, WM_NULL, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(stitch));
  m_dialog->m_okLocked = false;
  SendMessage(m_hwnd, WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(stitch));
  EnableWindow(m_hwnd, TRUE);
}

TEST_F(StitchDlgTest, TheComponentsEndDestroysAnOpenDialog) {
  CStitchApp& app = TheStitchApp();
  // Ending the component must destroy the open dialog and clear the app's pointer; InitInstance
  // then sets the app up again for TearDown and later tests, and TearDown skips the dialog because
  // the pointer is null.
  app.ExitInstance();
  EXPECT_FALSE(IsWindow(m_hwnd));
  EXPECT_EQ(app.m_pDialog, nullptr);
  app.InitInstance();
}

}  // namespace
