// Static controls showing icons and edit controls taking typed text, alone
// as a dialog's controls are made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/input.h"

namespace {

// Collects events for one window only, the one in watched, so expectations see just the control
// under test and never the parent or an earlier control.
class EventRecorder : public WindowObserver {
 public:
  std::vector<WindowEvent> events;
  HWND watched = nullptr;

  void WindowChanged(HWND hwnd, WindowEvent event) override {
    if (hwnd == watched) events.push_back(event);
  }
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_parent.CreateEx(WS_POPUP | WS_VISIBLE, "Dialog", RECT{0, 0, 300, 200},
                                  nullptr));
    // Registered after the parent exists, so the parent's creation adds no events; watched is
    // still null here anyway.
    AddWindowObserver(&m_recorder);
  }
  void TearDown() override {
    // Removed before the parent goes, so no callback reaches the recorder while the windows are
    // torn down.
    RemoveWindowObserver(&m_recorder);
    m_parent.DestroyWindow();
  }

  // Every control gets ID 100 and the same rectangle; each call repoints the recorder, so a second
  // Make in one test stops recording the first control.
  HWND Make(ControlKind kind, DWORD style, const char* text) {
    HWND control = CreateControl(kind, m_parent.m_hWnd, 100, style | WS_VISIBLE, text,
                                 RECT{10, 10, 110, 30});
    m_recorder.watched = control;
    return control;
  }

  CWnd m_parent;
  EventRecorder m_recorder;
};

LRESULT Char(HWND hwnd, WPARAM ch) { return SendMessage(hwnd, WM_CHAR, ch, 0); }

TEST_F(ControlsTest, AnIconStaticKeepsItsIconAndReportsAChange) {
  HWND icon = Make(ControlKind::kStatic, SS_ICON, nullptr);
  HICON question = LoadIcon(nullptr, IDI_QUESTION);
  HICON exclamation = LoadIcon(nullptr, IDI_EXCLAMATION);
  EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), 0);
  // A set returns the icon it replaces: none yet, so 0; the next set returns the question icon.
  EXPECT_EQ(SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(question), 0), 0);
  EXPECT_EQ(SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(exclamation), 0),
            reinterpret_cast<LRESULT>(question));
  SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(exclamation), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)), exclamation);
  // Three sets but two real changes: repeating the exclamation icon must not raise kStateChanged.
  EXPECT_EQ(m_recorder.events,
            (std::vector<WindowEvent>{WindowEvent::kStateChanged, WindowEvent::kStateChanged}))
      << "setting the same icon again changes nothing";

  // Statics still keep their texts.
  HWND label = Make(ControlKind::kStatic, SS_LEFT, "Velikost");
  EXPECT_EQ(GetWindowTextString(label), "Velikost");
  SetWindowText(label, "Šířka");
  EXPECT_EQ(GetWindowTextString(label), "Šířka");
}

TEST_F(ControlsTest, AnEditTakesPrintableCharactersAndBackspaceAsUtf8) {
  HWND edit = Make(ControlKind::kEdit, ES_AUTOHSCROLL, "x");
  struct Step {
    WPARAM ch;
    const char* text;  // after the character
  };
  // Each step gives a code point and the text expected after it: 0xE9, 0x20AC and 0x1F4F7 each add
  // one character of 2, 3 and 4 UTF-8 bytes; tab, return, 0x7F and a lone 0xD800 add nothing; each
  // backspace removes one whole code point, and one on empty text leaves it empty.
  const Step steps[] = {
      {'a', "xa"},
      {0xE9, "xaé"},          // two bytes
      {0x20AC, "xaé€"},       // three bytes
      {0x1F4F7, "xaé€📷"},    // four bytes
      {VK_TAB, "xaé€📷"},     // a control character types nothing
      {VK_RETURN, "xaé€📷"},
      {0x7F, "xaé€📷"},
      {0xD800, "xaé€📷"},     // half of a surrogate pair is not a character
      {VK_BACK, "xaé€"},      // the whole last character goes
      {VK_BACK, "xaé"},
      {VK_BACK, "xa"},
      {' ', "xa "},
      {VK_BACK, "xa"},
      {VK_BACK, "x"},
      {VK_BACK, ""},
      {VK_BACK, ""},
  };
  for (const Step& step : steps) {
    Char(edit, step.ch);
    EXPECT_EQ(GetWindowTextString(edit), step.text) << "after U+" << std::hex << step.ch;
  }
}

TEST_F(ControlsTest, AReadOnlyEditRefusesTypingButTakesTheProgramsText) {
  HWND edit = Make(ControlKind::kEdit, ES_READONLY | ES_AUTOHSCROLL, "f/2,8");
  Char(edit, 'a');
  Char(edit, VK_BACK);
  EXPECT_EQ(GetWindowTextString(edit), "f/2,8");
  SetWindowText(edit, "f/4");
  EXPECT_EQ(GetWindowTextString(edit), "f/4");

  // Clearing read-only must change only the ES_READONLY bit; the backspace then removes the '4' of
  // "f/4".
  EXPECT_TRUE(SendMessage(edit, EM_SETREADONLY, FALSE, 0));
  EXPECT_EQ(GetWindowStyle(edit) & ES_READONLY, 0u);
  EXPECT_NE(GetWindowStyle(edit) & ES_AUTOHSCROLL, 0u) << "other style bits stay";
  Char(edit, VK_BACK);
  EXPECT_EQ(GetWindowTextString(edit), "f/");
  EXPECT_TRUE(SendMessage(edit, EM_SETREADONLY, TRUE, 0));
  EXPECT_NE(GetWindowStyle(edit) & ES_READONLY, 0u);
  Char(edit, '5');
  EXPECT_EQ(GetWindowTextString(edit), "f/");
}

TEST_F(ControlsTest, KeysPressedOnTheFocusedEditTypeIntoIt) {
  HWND edit = Make(ControlKind::kEdit, ES_AUTOHSCROLL, "");
  SetFocus(edit);
  // These are posted keys, not characters: TranslateMessage makes WM_CHAR from them, so the
  // unshifted 'F' key types 'f', and the backspace removes the '4' before '8' arrives.
  for (WPARAM key : {WPARAM{'F'}, WPARAM{'4'}, VK_BACK, WPARAM{'8'}}) PostKey(key);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(GetWindowTextString(edit), "f8");
}

}  // namespace
