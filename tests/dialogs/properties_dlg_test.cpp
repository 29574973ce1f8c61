// The properties and completion dialogs, worked through their controls.
#include "dialogs/properties_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "resources/resource_ids.h"
#include "tests/support/dialog_fixture.h"

namespace {

using testing_dialogs::DialogTest;
using testing_dialogs::ItemText;
using testing_dialogs::OnOpen;

using PropertiesTest = DialogTest;

// OnOpen runs its callback once the modal dialog is shown, and the callback must end the dialog.
// Here it reads the title and three fields, then posts a click on Cancel, so DoModal returns
// IDCANCEL.
TEST_F(PropertiesTest, ShowsTheThreeTextsReadOnlyAndClosesWithItsButton) {
  CPropertiesDlg dialog;
  dialog.m_location = "/home/eva/Fotky/hory 3.jpg";
  dialog.m_angle = FormatAngleOfView(48.7f);
  dialog.m_size = FormatImageSize(640, 480);
  std::string title, location, angle, size, typedAfter;
  bool readOnly = true;
  OnOpen respond([&](HWND shown) {
    title = GetWindowTextString(shown);
    location = ItemText(shown, IDC_PROPERTY_LOCATION);
    angle = ItemText(shown, IDC_PROPERTY_ANGLE);
    size = ItemText(shown, IDC_PROPERTY_SIZE);
    for (int id : {IDC_PROPERTY_LOCATION, IDC_PROPERTY_ANGLE, IDC_PROPERTY_SIZE}) {
      // readOnly stays true only if each of the three edit controls has ES_READONLY.
      readOnly = readOnly && (GetWindowStyle(GetDlgItem(shown, id)) & ES_READONLY) != 0;
    }
    // Typing into the location changes nothing.
    SetFocus(GetDlgItem(shown, IDC_PROPERTY_LOCATION));
    PostKey('X');
    MSG msg;
    // Routing messages through IsDialogMessage hands the key to the focused edit as the dialog
    // would, so a typed X would appear if the field were writable.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(shown, &msg)) DispatchMessage(&msg);
    }
    typedAfter = ItemText(shown, IDC_PROPERTY_LOCATION);
    PostClick(GetDlgItem(shown, IDCANCEL));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(title, "Vlastnosti");
  EXPECT_EQ(location, "/home/eva/Fotky/hory 3.jpg");
  EXPECT_EQ(angle, "48.7 stupňů");
  EXPECT_EQ(size, "640 x 480 pixelů");
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(typedAfter, location);
  EXPECT_EQ(dialog.m_location, "/home/eva/Fotky/hory 3.jpg");
}

// An angle of zero, positive or negative, means no angle and gives an empty string. Other angles
// are written with one decimal, so 50.25 becomes 50.2 and 0.04 becomes 0.0.
TEST_F(PropertiesTest, TextFormats) {
  EXPECT_EQ(FormatAngleOfView(0.0f), "") << "no angle known";
  EXPECT_EQ(FormatAngleOfView(-0.0f), "");
  EXPECT_EQ(FormatAngleOfView(50.25f), "50.2 stupňů");
  EXPECT_EQ(FormatAngleOfView(0.04f), "0.0 stupňů");
  EXPECT_EQ(FormatImageSize(1600, 1200), "1600 x 1200 pixelů");
  EXPECT_EQ(FormatImageSize(1, 32767), "1 x 32767 pixelů");
}

using FinishTest = DialogTest;

// The callback reads the box, the icon and the title before Enter ends the dialog.
TEST_F(FinishTest, TheCheckBoxStartsTickedAndTheIconIsTheInformationIcon) {
  CFinishDlg dialog;
  UINT check = BST_UNCHECKED;
  HICON icon = nullptr;
  std::string title;
  OnOpen respond([&](HWND shown) {
    title = GetWindowTextString(shown);
    check = static_cast<UINT>(SendMessage(GetDlgItem(shown, IDC_CLOSE_PANORAMA), BM_GETCHECK, 0, 0));
    icon = reinterpret_cast<HICON>(SendMessage(GetDlgItem(shown, IDC_FINISH_ICON), STM_GETICON, 0, 0));
    PostKey(VK_RETURN);
  });
  dialog.DoModal();
  EXPECT_EQ(title, "Davuvuvu 2V");
  EXPECT_EQ(check, BST_CHECKED);
  EXPECT_EQ(icon, LoadIcon(nullptr, IDI_ASTERISK));
}

// m_closePanorama is read back from the box only on OK. On Esc it keeps its starting TRUE even
// though the box was cleared.
TEST_F(FinishTest, TheBoxIsReadBackOnlyWhenTheDialogEndsWithOk) {
  struct Case {
    const char* how;
    bool clearBox;
    WPARAM key;  // VK_RETURN for OK, VK_ESCAPE
    int result;
    BOOL closePanorama;
  };
  const Case cases[] = {
      {"OK, box cleared", true, VK_RETURN, IDOK, FALSE},
      {"OK, box ticked", false, VK_RETURN, IDOK, TRUE},
      {"Esc, box cleared", true, VK_ESCAPE, IDCANCEL, TRUE},
  };
  for (const Case& c : cases) {
    CFinishDlg dialog;
    OnOpen respond([&](HWND shown) {
      if (c.clearBox) PostClick(GetDlgItem(shown, IDC_CLOSE_PANORAMA));
      PostKey(c.key);
    });
    EXPECT_EQ(dialog.DoModal(), c.result) << c.how;
    EXPECT_EQ(dialog.m_closePanorama, c.closePanorama) << c.how;
  }
}

}  // namespace
