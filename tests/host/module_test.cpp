// The component as a host meets it: Rivoza.so loaded with dlopen, its
// exports called, its dialog worked through the shared platform, and the
// library unloaded again. Nothing of the component is linked into this
// program.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/component.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/wnd.h"
#include "resources/resource_ids.h"

namespace {

// A host image of a given size, its pixels all one grey.
class GreyImage final : public HostImage {
 public:
  // Sets the members the component reads for the size; Allocate does nothing else.
  GreyImage(int width, int height) {
    m_width = static_cast<std::int16_t>(width);
    m_height = static_cast<std::int16_t>(height);
  }
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved4() override {}
  int Allocate(int, std::int16_t, std::int16_t, int) override { return 0; }
  // Fills rows top to bottom with grey 128, starting each at buffer + y * stride and spanning the
  // rectangle's width in bytes.
  int ReadPixels(unsigned char* buffer, int stride, const HostRect* rect, int, int) override {
    for (int y = rect->top; y < rect->bottom; ++y) {
      std::memset(buffer + y * stride, 128, static_cast<std::size_t>(3 * (rect->right - rect->left)));
    }
    return 0;
  }
  int WritePixels(const unsigned char*, int, const HostRect*, int, int, int) override { return 0; }
};

// Loads every path as an 8 x 6 grey image and keeps the paths it was asked
// for.
class ListHost final : public RUZUdazuvUvarurade {
 public:
  void Reserved0() override {}
  HostImage* CreateResultImage() override { return nullptr; }
  // Every path succeeds with a new 8 x 6 image; the angle pointers and the model buffer are left
  // untouched.
  int LoadImageFile(const char* path, HostImage** image, float*, float*, char*) override {
    loads.push_back(path);
    *image = new GreyImage(8, 6);
    return 0;
  }
  void TakeResultImage(HostImage*) override {}
  // Deletes through the type that LoadImageFile created, so new and delete match.
  void ReleaseImage(HostImage* image) override { delete static_cast<GreyImage*>(image); }

  std::vector<std::string> loads;
};

// Drains the queue without waiting, so posted WM_CLOSE and the like take effect before the next
// check.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class ModuleTest : public ::testing::Test {
 protected:
  // The main window is made and registered before Load, so a dialog opened later has the owner the
  // tests expect.
  void SetUp() override {
    // The library the build made, whatever folder the test runs in.
    setenv("RIVOZA_COMPONENT", RIVOZA_COMPONENT_PATH, 1);
    ASSERT_TRUE(m_main.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host",
                                RECT{100, 80, 900, 680}, nullptr));
    SetMainWindow(m_main.m_hWnd);
    std::string error;
    ASSERT_TRUE(m_component.Load(&error)) << error;
  }
  // Unloads first, which closes any open dialog, then removes the main window and drains the
  // messages left from destroying it.
  void TearDown() override {
    m_component.Unload();
    SetMainWindow(nullptr);
    m_main.DestroyWindow();
    Pump();
  }
  // The number of cells holding an image, from the component's own account.
  int Occupied() {
    // Counts each "size":[ in the description; searching on from at + 1 never finds the same match
    // twice.
    const std::string description = m_component.Describe();
    int count = 0;
    for (std::size_t at = description.find("\"size\":["); at != std::string::npos;
         at = description.find("\"size\":[", at + 1)) {
      ++count;
    }
    return count;
  }

  CWnd m_main;
  LoadedComponent m_component;
};

TEST_F(ModuleTest, TheLibraryExportsTheTwoEntryPointsAndHidesTheRest) {
  // RTLD_NOLOAD hands back the library Load already brought in without loading another copy, so
  // dlclose drops only this extra reference.
  void* library = dlopen(m_component.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(dlsym(library, kCreateStitchDlgSymbol), nullptr);
  EXPECT_NE(dlsym(library, kGetCurrentStitchDlgSymbol), nullptr);
  EXPECT_NE(dlsym(library, kSetHostExtensionSymbol), nullptr);
  // The component's own code is not visible to the host.
  EXPECT_EQ(dlsym(library, "_Z12TheStitchAppv"), nullptr);
  dlclose(library);
}

TEST_F(ModuleTest, OpeningTwiceGivesTheSameDialogAndInsertsOnlyTheFirstTime) {
  ListHost host;
  EXPECT_EQ(m_component.Current(), nullptr) << "no dialog before the first call";
  HWND first = m_component.Open({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, &host);
  ASSERT_NE(first, nullptr);
  Pump();
  EXPECT_EQ(GetWindowTextString(first), "Davuvuvu 2V");
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(GetWindowOwner(first), m_main.m_hWnd) << "the thread's main window";
  EXPECT_EQ(host.loads.size(), 5u);
  EXPECT_EQ(Occupied(), 5) << "cells 0 to 4 of the 4 x 4 grid";
  EXPECT_NE(m_component.Describe().find("\"index\":4,\"pool\":4,\"path\":\"e.jpg\""),
            std::string::npos);

  // Activating the main window first makes the foreground check below prove that the second Open
  // raised the dialog.
  SetActiveWindow(m_main.m_hWnd);
  ListHost second;
  EXPECT_EQ(m_component.Open({"x.jpg"}, &second), first);
  // The second Open returns the dialog already open and ignores its file list.
  EXPECT_TRUE(second.loads.empty());
  EXPECT_EQ(GetForegroundWindow(), first) << "brought to the front";
  EXPECT_EQ(m_component.Current(), first);
}

TEST_F(ModuleTest, AClosedDialogIsGoneAndTheNextOpeningIsFreshWithTheNewHost) {
  ListHost host;
  HWND first = m_component.Open({"a.jpg", "b.jpg"}, &host);
  ASSERT_NE(first, nullptr);
  // Closing destroys the dialog and clears Current, so the next Open builds a new dialog with the
  // new host.
  PostMessage(first, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(m_component.Current(), nullptr);

  ListHost later;
  HWND again = m_component.Open({"c.jpg"}, &later);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  EXPECT_EQ(later.loads, (std::vector<std::string>{"c.jpg"}));
  EXPECT_EQ(Occupied(), 1);
  EXPECT_NE(m_component.Describe().find("\"collapsed\":true"), std::string::npos);
}

TEST_F(ModuleTest, CountsOfZeroOrBelowOpenAnEmptyDialog) {
  ListHost host;
  const char* pointers[] = {"a.jpg"};
  void* library = dlopen(m_component.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto create =
      reinterpret_cast<CreateStitchDlgFunction>(dlsym(library, kCreateStitchDlgSymbol));
  ASSERT_NE(create, nullptr);
  // A negative count with a list loads nothing yet still opens a dialog; a zero count with a null
  // list does the same below.
  HWND dialog = create(-3, pointers, &host);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(host.loads.empty());
  EXPECT_EQ(Occupied(), 0);
  PostMessage(dialog, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_NE(create(0, nullptr, &host), nullptr);
  EXPECT_EQ(Occupied(), 0);
  dlclose(library);
}

// The extensions a host may declare, and the values each takes.
TEST_F(ModuleTest, HostExtensionsAreTakenByNameAndValue) {
  void* library = dlopen(m_component.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto set = reinterpret_cast<SetHostExtensionFunction>(dlsym(library, kSetHostExtensionSymbol));
  ASSERT_NE(set, nullptr);
  struct Case {
    const char* name;
    long long value;
    int taken;
  };
  // Only the exact lowercase names cylindrical and handover32 with 0 or 1 are taken; 2, -1, 1 <<
  // 32, a capital, a trailing space, the empty name, handover64 and null all give 0.
  const Case cases[] = {
      {"cylindrical", 1, 1},  {"cylindrical", 0, 1},         {"cylindrical", 2, 0},
      {"cylindrical", -1, 0}, {"cylindrical", 1LL << 32, 0}, {"Cylindrical", 1, 0},
      {"cylindrical ", 1, 0}, {"", 1, 0},                    {"handover32", 1, 1},
      {"handover32", 0, 1},   {"handover32", 2, 0},          {"handover64", 1, 0},
      {nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(c.name, c.value), c.taken)
        << (c.name != nullptr ? c.name : "null") << " " << c.value;
  }
  dlclose(library);
}

// A refused value changes nothing, and an open dialog keeps what it opened
// with, as its description shows; a value set between two dialogs holds for
// the next one.
TEST_F(ModuleTest, AnOpenDialogKeepsTheExtensionsItOpenedWith) {
  ListHost host;
  ASSERT_TRUE(m_component.SetHostExtension("cylindrical", 1));
  EXPECT_FALSE(m_component.SetHostExtension("cylindrical", 7));
  HWND dialog = m_component.Open({}, &host);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(m_component.Describe().find("\"hostExtensions\":{\"cylindrical\":1,"),
            std::string::npos);
  // While a dialog is open even a valid value is refused, and the dialog's description still shows
  // 1.
  EXPECT_FALSE(m_component.SetHostExtension("cylindrical", 0));
  EXPECT_NE(m_component.Describe().find("\"hostExtensions\":{\"cylindrical\":1,"),
            std::string::npos);

  PostMessage(dialog, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(m_component.SetHostExtension("cylindrical", 0));
  ASSERT_NE(m_component.Open({}, &host), nullptr);
  EXPECT_NE(m_component.Describe().find("\"hostExtensions\":{\"cylindrical\":0,"),
            std::string::npos);
}

TEST_F(ModuleTest, UnloadingTheLibraryClosesItsDialog) {
  ListHost host;
  HWND dialog = m_component.Open({"a.jpg"}, &host);
  ASSERT_NE(dialog, nullptr);
  // Unloading destroys the open dialog and leaves the main window enabled.
  m_component.Unload();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(m_main.m_hWnd));

  // Loaded again, the component starts afresh.
  std::string error;
  // State does not survive a reload: no dialog is current until the next Open.
  ASSERT_TRUE(m_component.Load(&error)) << error;
  EXPECT_EQ(m_component.Current(), nullptr);
  EXPECT_NE(m_component.Open({}, &host), nullptr);
}

}  // namespace
