// What grid tests run in: the component's module state and application
// object, a host that answers per path and records every call, a dialog made
// from the Panorama template that holds the grid as the Panorama dialog
// does, and a responder that acts for the person on menus, file dialogs,
// modal dialogs and message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "grid/cell_list_ctrl.h"
#include "host/host_interface.h"
#include "host/stitch_app.h"
#include "platform/data_exchange.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "resources/resource_ids.h"

namespace testing_grid {

// A host image that holds width x height pixels, every byte of the pixel at
// (x, y) derived from a seed so that images can be told apart.
class TestImage final : public HostImage {
 public:
  TestImage(int width, int height, int seed) : m_seed(seed) {
    m_width = static_cast<std::int16_t>(width);
    m_height = static_cast<std::int16_t>(height);
  }
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved4() override {}
  int Allocate(int, std::int16_t, std::int16_t, int) override { return 0; }
  int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int, int) override {
    for (int y = rect->top; y < rect->bottom; ++y) {
      for (int x = rect->left; x < rect->right; ++x) {
        for (int c = 0; c < 3; ++c) {
          buffer[y * stride + 3 * x + c] = PixelByte(m_seed, x, y, c);
        }
      }
    }
    return 0;
  }
  int WritePixels(const unsigned char*, int, const HostRect*, int, int, int) override { return 0; }

  static unsigned char PixelByte(int seed, int x, int y, int channel) {
    return static_cast<unsigned char>(seed * 31 + x * 7 + y * 13 + channel);
  }

 private:
  int m_seed;
};

// How the host answers a path.
struct HostAnswer {
  int code = 0;  // what LoadImageFile returns
  int width = 4;
  int height = 3;
  float focalLength = 0.0f;
  float sensorDiagonal = 0.0f;
  const char* model = nullptr;  // written into the buffer when not null
};

// A host that answers per path (a path without an answer loads a 4 x 3
// image) and records every call.
class TestHost final : public RUZUdazuvUvarurade {
 public:
  void Reserved0() override {}
  HostImage* CreateResultImage() override { return nullptr; }
  int LoadImageFile(const char* path, HostImage** image, float* focalLength,
                    float* sensorDiagonal, char* cameraModel) override {
    loads.push_back(path);
    modelsOnEntry.emplace_back(cameraModel, strnlen(cameraModel, kCameraModelSize));
    if (onLoad) onLoad(path);
    const HostAnswer answer = answers.count(path) != 0 ? answers[path] : HostAnswer{};
    if (answer.code != 0) return answer.code;
    *image = new TestImage(answer.width, answer.height, static_cast<int>(loads.size()));
    *focalLength = answer.focalLength;
    *sensorDiagonal = answer.sensorDiagonal;
    if (answer.model != nullptr) std::strncpy(cameraModel, answer.model, kCameraModelSize);
    ++outstanding;
    return 0;
  }
  void TakeResultImage(HostImage*) override {}
  void ReleaseImage(HostImage* image) override {
    ++releases;
    --outstanding;
    delete static_cast<TestImage*>(image);
  }

  std::map<std::string, HostAnswer> answers;
  std::function<void(const std::string&)> onLoad;  // called as each load starts
  std::vector<std::string> loads;
  std::vector<std::string> modelsOnEntry;  // the model buffer as the host found it
  int releases = 0;
  int outstanding = 0;
};

// Acts for the person: each kind of question has a function; without one,
// the platform's default answer.
class ScriptedResponder : public UserResponder {
 public:
  std::function<int(const MessageBoxInfo&)> onBox;
  std::function<void(HWND, UINT)> onDialog;
  std::function<UINT(const MenuInfo&)> onMenu;
  std::function<int(const FileDialogInfo&, std::string*)> onFile;
  std::function<bool()> onDragIdle;
  std::function<void(HWND, POINT, DWORD)> onEffect;

  int AnswerMessageBox(const MessageBoxInfo& box) override {
    return onBox ? onBox(box) : UserResponder::AnswerMessageBox(box);
  }
  void ModalDialogOpened(HWND dialog, UINT templateId) override {
    if (onDialog) onDialog(dialog, templateId);
  }
  UINT ChooseMenuItem(const MenuInfo& menu) override {
    return onMenu ? onMenu(menu) : UserResponder::ChooseMenuItem(menu);
  }
  int AnswerFileDialog(const FileDialogInfo& dialog, std::string* path) override {
    return onFile ? onFile(dialog, path) : UserResponder::AnswerFileDialog(dialog, path);
  }
  bool DragIdle() override { return onDragIdle ? onDragIdle() : UserResponder::DragIdle(); }
  void DropEffectShown(HWND window, POINT point, DWORD effect) override {
    if (onEffect) onEffect(window, point, effect);
  }
};

// The grid with a record of the items it was asked to paint, in order.
class ObservedGrid : public CCellListCtrl {
 public:
  std::vector<int> paintedItems;

  const MessageMap* GetMessageMap() const override {
    static const MessageMap& map = KeepMessageMap(new MessageMap(CCellListCtrl::GetMessageMap(), {
        MapNotifyReflect(NM_CUSTOMDRAW, &ObservedGrid::OnObservedDraw),
    }));
    return &map;
  }

 private:
  void OnObservedDraw(NMHDR* header, LRESULT* result) {
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(header);
    if (draw->dwDrawStage == CDDS_ITEMPREPAINT) {
      paintedItems.push_back(static_cast<int>(draw->dwItemSpec));
    }
    OnCustomDraw(header, result);
  }
};

// A modeless dialog from the Panorama template that holds the grid as the
// Panorama dialog does: bound to control 4001, its pool registered and a
// 4 x 4 grid of small cells with gaps. It keeps the strings the grid asks
// it to show.
class GridDialog : public CDialog {
 public:
  GridDialog() : CDialog(IDD_PANORAMA, nullptr) {}

  ObservedGrid m_grid;
  std::vector<UINT> shownStrings;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_grid.RegisterDropTarget();
    m_grid.SetGridSize(4, 4, false, false);
    return TRUE;
  }
  const MessageMap* GetMessageMap() const override {
    static const MessageMap& map = KeepMessageMap(new MessageMap(CDialog::GetMessageMap(), {
        MapMessage(WM_SHOW_GRID_MESSAGE, &GridDialog::OnShowMessage),
    }));
    return &map;
  }

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_CELL_GRID, m_grid); }

 private:
  LRESULT OnShowMessage(WPARAM, LPARAM lParam) {
    shownStrings.push_back(static_cast<UINT>(lParam));
    return 0;
  }
};

// Handles everything in the queue as a dialog's message loop does.
inline void Pump(HWND dialog) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    ClearShownMessageBoxes();
    ClearShownMenus();
    ClearShownFileDialogs();
    ClearBeeps();
    m_previousResponder = SetUserResponder(&m_responder);
    TheStitchApp().m_pHost = &m_host;
    ASSERT_TRUE(m_mainWindow.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host",
                                      RECT{600, 500, 1000, 760}, nullptr));
    SetMainWindow(m_mainWindow.m_hWnd);
    ASSERT_TRUE(m_dialog.Create(IDD_PANORAMA, nullptr));
    ShowWindow(m_dialog.m_hWnd, SW_SHOW);
    testing_grid::Pump(m_dialog.m_hWnd);
  }

  void TearDown() override {
    m_dialog.DestroyWindow();
    m_mainWindow.DestroyWindow();
    SetMainWindow(nullptr);
    TheStitchApp().m_pHost = nullptr;
    SetUserResponder(m_previousResponder);
    testing_grid::Pump(nullptr);
    ResetInputState();
  }

  CCellListCtrl& Grid() { return m_dialog.m_grid; }
  HWND GridWindow() { return m_dialog.m_grid.m_hWnd; }
  void Pump() { testing_grid::Pump(m_dialog.m_hWnd); }

  // The screen point at the centre of a cell's icon area.
  POINT CellPoint(int item) {
    RECT icon;
    EXPECT_TRUE(Grid().GetItemRect(item, &icon, LVIR_ICON));
    POINT point{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    ClientToScreen(GridWindow(), &point);
    return point;
  }
  // A screen point inside the grid that is on no cell (right of the last
  // column).
  POINT EmptyPoint() {
    RECT client;
    GetClientRect(GridWindow(), &client);
    POINT point{client.right - 3, 4};
    ClientToScreen(GridWindow(), &point);
    return point;
  }

  void Click(int item) {
    PostClickAt(CellPoint(item));
    Pump();
  }
  void CtrlClick(int item) {
    PostKeyDown(VK_CONTROL);
    PostClickAt(CellPoint(item));
    PostKeyUp(VK_CONTROL);
    Pump();
  }
  void RightClick(POINT point) {
    PostClickAt(point, MouseButton::kRight);
    Pump();
  }
  void Keys(std::initializer_list<WPARAM> modifiers, WPARAM key) {
    PostKeyChord(modifiers, key);
    Pump();
  }

  // Loads files straight into cells as a drop does: path names are the
  // host's keys.
  void Insert(int start, const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) {
      list += path;
      list.push_back('\0');
    }
    list.push_back('\0');
    Grid().InsertFiles(start, list.data());
    Pump();
  }

  // Which cells hold images, as item indices.
  std::vector<int> Occupied() {
    std::vector<int> items;
    for (int item = 0; item < Grid().GetItemCount(); ++item) {
      if (Grid().GetRecord(item)->HasImage()) items.push_back(item);
    }
    return items;
  }
  std::vector<int> ItemsWith(UINT state) {
    std::vector<int> items;
    for (int item = 0; item < Grid().GetItemCount(); ++item) {
      if (Grid().GetItemState(item, state) != 0) items.push_back(item);
    }
    return items;
  }
  std::string PathIn(int item) {
    const char* path = Grid().GetRecord(item)->path;
    return path != nullptr ? path : "";
  }

  // The component's code runs under its module state, as behind its
  // exported functions.
  CModuleStateGuard m_guard{RivozaModuleState()};
  TestHost m_host;
  ScriptedResponder m_responder;
  CWnd m_mainWindow;
  GridDialog m_dialog;

 private:
  UserResponder* m_previousResponder = nullptr;
};

}  // namespace testing_grid
