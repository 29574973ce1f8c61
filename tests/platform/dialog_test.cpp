// Dialogs, controls, data exchange and message boxes, exercised the way the
// component's dialogs use them: a small settings dialog made from a template
// of this test's own resource module.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/data_exchange.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/resource.h"
#include "tests/support/message_pump.h"

namespace {

// The template and the prompt string are looked up by these numbers in kTable; the control IDs tie
// template items to the DDX calls and the message map.
constexpr UINT kSettingsTemplate = 500;
constexpr int kNameEdit = 100;
constexpr int kBalanceCheck = 101;
constexpr int kRowsRadio = 102;
constexpr int kColumnsRadio = 103;
constexpr int kSizeLabel = 104;
constexpr UINT kPromptString = 600;

using K = ControlKind;
// Each item is ID, kind, style, text, then x, y, width and height in dialog units. Only the edit,
// the check, Rows, OK and Cancel carry WS_TABSTOP; WS_GROUP on Rows starts the radio group and on
// the label ends it, so Rows and Columns form one group.
const DialogItemTemplate kSettingsItems[] = {
    {kNameEdit, K::kEdit, WS_TABSTOP | ES_AUTOHSCROLL, nullptr, 10, 10, 100, 14},
    {kBalanceCheck, K::kButton, BS_AUTOCHECKBOX | WS_TABSTOP, "&Balance", 10, 30, 80, 10},
    {IDC_STATIC, K::kButton, BS_GROUPBOX, "Order", 5, 45, 120, 40},
    {kRowsRadio, K::kButton, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "Rows", 10, 55, 80, 10},
    {kColumnsRadio, K::kButton, BS_AUTORADIOBUTTON, "Columns", 10, 67, 80, 10},
    {kSizeLabel, K::kStatic, SS_LEFT | WS_GROUP, "Size", 10, 90, 40, 8},
    {IDOK, K::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 20, 105, 50, 14},
    {IDCANCEL, K::kButton, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 80, 105, 50, 14},
};
// Caption and font, then position 10,20 and size 140 x 125 in dialog units, which the layout test
// converts to pixels.
const DialogTemplate kSettings = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                  "Settings", "MS Sans Serif", 9, 10, 20, 140, 125,
                                  kSettingsItems};
const DialogResource kDialogs[] = {{kSettingsTemplate, &kSettings}};
const StringResource kStrings[] = {{kPromptString, "Pokračovat?"}};
// Registers one string and one dialog under the module name "PlatformTest", which AfxMessageBox
// later shows as its caption; the last two tables are empty.
const ResourceTable kTable = {kResourceTableVersion, "PlatformTest", kStrings, kDialogs, {}, {}};

class CSettingsDlg : public CDialog {
 public:
  // The template is loaded through the current module state, so the fixture must register kTable
  // before any dialog runs.
  explicit CSettingsDlg(CWnd* parent = nullptr) : CDialog(kSettingsTemplate, parent) {}

  // Values OnInitDialog puts into the controls: "first" in the edit, the check ticked, and order 0
  // meaning the first radio, Rows.
  std::string m_name = "first";
  int m_balance = BST_CHECKED;
  int m_order = 0;
  // Counts commands from the check that reach OnBalance through the message map; data exchange
  // never changes it.
  int m_balanceClicks = 0;

  const MessageMap* GetMessageMap() const override {
    // Built once on the first call and chained to CDialog's map so the base dialog's entries still
    // apply; KeepMessageMap holds the heap map for the rest of the run.
    static const MessageMap& map = KeepMessageMap(new MessageMap(CDialog::GetMessageMap(), {
        MapCommand(kBalanceCheck, &CSettingsDlg::OnBalance),
    }));
    return &map;
  }

 protected:
  // The direction comes from dx: loading on init, saving on OK. DDX_Radio stores the checked
  // button's index counted from kRowsRadio, so Columns gives 1.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kNameEdit, m_name);
    DDX_Check(dx, kBalanceCheck, m_balance);
    DDX_Radio(dx, kRowsRadio, m_order);
  }

 private:
  void OnBalance() { ++m_balanceClicks; }
};

// A responder made of two functions.
class ScriptedResponder : public UserResponder {
 public:
  std::function<int(const MessageBoxInfo&)> onBox;
  std::function<void(HWND, UINT)> onDialog;

  // Falls back to the base responder's answer when no box function is set.
  int AnswerMessageBox(const MessageBoxInfo& box) override {
    return onBox ? onBox(box) : UserResponder::AnswerMessageBox(box);
  }
  void ModalDialogOpened(HWND dialog, UINT templateId) override {
    if (onDialog) onDialog(dialog, templateId);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages left queued by an earlier test would otherwise be handled by this test's dialog
    // loop.
    testing_platform::DropQueuedMessages();
    ClearShownMessageBoxes();
    ClearBeeps();
    // Both handles name the registered table, so templates and strings load from it while m_guard
    // keeps m_state current.
    m_state.m_hCurrentInstanceHandle = RegisterResourceModule(&kTable);
    m_state.m_hCurrentResourceHandle = m_state.m_hCurrentInstanceHandle;
    ASSERT_TRUE(m_owner.CreateEx(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host",
                                 RECT{100, 50, 600, 450}, nullptr));
    // AfxMessageBox and GetSafeOwner fall back to this main window.
    SetMainWindow(m_owner.m_hWnd);
    SetUserResponder(&m_responder);
  }
  void TearDown() override {
    // Undone in reverse order so no later test sees this fixture's responder or main window.
    SetUserResponder(nullptr);
    SetMainWindow(nullptr);
    m_owner.DestroyWindow();
  }

  AFX_MODULE_STATE m_state;
  // Declared after m_state, so it is constructed after it and destroyed before it.
  CModuleStateGuard m_guard{&m_state};
  CWnd m_owner;
  ScriptedResponder m_responder;
};

TEST_F(DialogTest, ModalDialogRunsUntilTheResponderEndsItAndSavesTheControls) {
  CSettingsDlg dlg(&m_owner);
  bool ownerWasDisabled = false;
  bool dialogWasActive = false;
  std::string loadedName;
  // Runs once the dialog is up; the posted clicks and key wait in the queue until the modal loop
  // takes them after the callback returns.
  m_responder.onDialog = [&](HWND dialog, UINT templateId) {
    EXPECT_EQ(templateId, kSettingsTemplate);
    ownerWasDisabled = !IsWindowEnabled(m_owner.m_hWnd);
    dialogWasActive = GetForegroundWindow() == dialog;
    loadedName = GetWindowTextString(GetDlgItem(dialog, kNameEdit));
    SetWindowText(GetDlgItem(dialog, kNameEdit), "second");
    PostClick(GetDlgItem(dialog, kBalanceCheck));
    PostClick(GetDlgItem(dialog, kColumnsRadio));
    // Enter presses the default OK button, which saves the controls: the new name, the check
    // toggled from ticked to clear, and Columns as order 1.
    PostKey(VK_RETURN);
  };

  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(dialogWasActive);
  EXPECT_EQ(loadedName, "first") << "OnInitDialog loads the members into the controls";
  EXPECT_EQ(dlg.m_name, "second");
  EXPECT_EQ(dlg.m_balance, static_cast<int>(BST_UNCHECKED));
  EXPECT_EQ(dlg.m_order, 1);
  EXPECT_EQ(dlg.m_balanceClicks, 1) << "the click reached the message map";
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
  EXPECT_EQ(GetForegroundWindow(), m_owner.m_hWnd);
}

TEST_F(DialogTest, TheFocusGoesBackToWhereItWasWhenTheDialogEnds) {
  // A tool window of the program's own, not the dialog's owner, has the
  // focus when the dialog opens.
  CWnd tool;
  ASSERT_TRUE(tool.CreateEx(WS_POPUP | WS_VISIBLE, "Tool", RECT{700, 50, 900, 250}, nullptr));
  CWnd field;
  ASSERT_TRUE(field.CreateEx(WS_CHILD | WS_VISIBLE, "", RECT{5, 5, 100, 30}, &tool, 7));
  SetFocus(field.m_hWnd);
  CSettingsDlg dlg(&m_owner);
  // The focus sits on a child of another top-level window; ending the dialog must give focus back
  // to it and activation to its tool window, not to the owner.
  m_responder.onDialog = [&](HWND, UINT) { PostKey(VK_ESCAPE); };
  dlg.DoModal();
  EXPECT_EQ(GetFocus(), field.m_hWnd);
  EXPECT_EQ(GetActiveWindow(), tool.m_hWnd);

  // A focus window that has gone meanwhile leaves activation with the owner.
  m_responder.onDialog = [&](HWND, UINT) {
    field.DestroyWindow();
    tool.DestroyWindow();
    PostKey(VK_ESCAPE);
  };
  SetFocus(field.m_hWnd);
  dlg.DoModal();
  EXPECT_EQ(GetActiveWindow(), m_owner.m_hWnd);
}

TEST_F(DialogTest, EscapeAndTheCloseBoxCancelWithoutSavingTheControls) {
  // Both ways of cancelling must give IDCANCEL and leave the edited name unsaved.
  for (const bool closeBox : {false, true}) {
    CSettingsDlg dlg(&m_owner);
    m_responder.onDialog = [&](HWND dialog, UINT) {
      SetWindowText(GetDlgItem(dialog, kNameEdit), "changed");
      if (closeBox) {
        PostMessage(dialog, WM_CLOSE, 0, 0);
      } else {
        PostKey(VK_ESCAPE);
      }
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_name, "first");
  }
}

TEST_F(DialogTest, ADisabledOkButtonRefusesEnterWithABeep) {
  CSettingsDlg dlg(&m_owner);
  m_responder.onDialog = [&](HWND dialog, UINT) {
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    // Enter with OK disabled beeps once and leaves the dialog open; only the Escape after it ends
    // the dialog.
    PostKey(VK_RETURN);
    PostKey(VK_ESCAPE);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(Beeps().size(), 1u);
}

TEST_F(DialogTest, AModalDialogNobodyCanAnswerEndsWithMinusOne) {
  // With no responder nobody can answer, so DoModal gives -1 yet still re-enables the owner and
  // drops its window.
  SetUserResponder(nullptr);
  CSettingsDlg dlg(&m_owner);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogTest, TabMovesTheFocusOverEnabledTabStopsAndWraps) {
  CSettingsDlg dlg(&m_owner);
  std::vector<int> focused;
  m_responder.onDialog = [&](HWND dialog, UINT) {
    EnableWindow(GetDlgItem(dialog, kBalanceCheck), FALSE);
    focused.push_back(GetDlgCtrlID(GetFocus()));
    // Each Tab is pumped through IsDialogMessage at once so the focus can be read after it. Order:
    // the edit, then the disabled check is skipped, the group box, Columns and the label have no
    // tab stop, then OK, Cancel, and a wrap back to the edit.
    for (int i = 0; i < 4; ++i) {
      PostKey(VK_TAB);
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
      }
      focused.push_back(GetDlgCtrlID(GetFocus()));
    }
    PostKey(VK_ESCAPE);
  };
  dlg.DoModal();
  EXPECT_EQ(focused, (std::vector<int>{kNameEdit, kRowsRadio, IDOK, IDCANCEL, kNameEdit}));
}

TEST_F(DialogTest, TemplatesAreLaidOutInFixedDialogUnits) {
  CSettingsDlg dlg(&m_owner);
  m_responder.onDialog = [&](HWND dialog, UINT) {
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 210);   // 140 x 6 / 4
    EXPECT_EQ(client.bottom, 203);  // 125 x 13 / 8 = 203.1
    RECT window;
    GetWindowRect(dialog, &window);
    // At 10, 20 units (15, 33 pixels) from the owner's client area, which
    // starts inside its border and caption.
    POINT ownerClient{0, 0};
    ClientToScreen(m_owner.m_hWnd, &ownerClient);
    EXPECT_EQ(window.left, ownerClient.x + 15);
    // 20 units x 13 / 8 = 32.5, which rounds half away from zero to 33.
    EXPECT_EQ(window.top, ownerClient.y + 33);
    // The window adds a dialog frame on each side, and vertically one caption, to the 210 x 203
    // client area.
    EXPECT_EQ(window.right - window.left, 210 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(window.bottom - window.top,
              203 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));

    // A control's rectangle in the dialog's client coordinates.
    HWND ok = GetDlgItem(dialog, IDOK);
    RECT rect;
    GetWindowRect(ok, &rect);
    CWnd::FromHandle(dialog)->ScreenToClient(&rect);
    EXPECT_EQ(rect.left, 30);     // 20 x 6 / 4
    EXPECT_EQ(rect.top, 171);     // 105 x 13 / 8 = 170.6
    EXPECT_EQ(rect.right, 105);   // + 50 x 6 / 4
    // Position and size are converted separately: 171 plus 22.75 rounded to 23 gives 194, while
    // converting the bottom edge 119 directly would give 193.
    EXPECT_EQ(rect.bottom, 194);  // + 14 x 13 / 8 = 22.75
    PostKey(VK_ESCAPE);
  };
  dlg.DoModal();
}

TEST_F(DialogTest, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(5, 6, 4), 8);     // 7.5
  EXPECT_EQ(MulDiv(-5, 6, 4), -8);
  EXPECT_EQ(MulDiv(7, 13, 8), 11);   // 11.375
  // A zero divisor gives -1 instead of dividing.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST_F(DialogTest, AutomaticRadioButtonsClearTheirGroupOnly) {
  CSettingsDlg dlg(&m_owner);
  m_responder.onDialog = [&](HWND dialog, UINT) {
    CWnd* wnd = CWnd::FromHandle(dialog);
    EXPECT_EQ(wnd->GetCheckedRadioButton(kRowsRadio, kColumnsRadio), kRowsRadio);
    wnd->CheckDlgButton(kBalanceCheck, BST_CHECKED);
    // BM_CLICK on Columns clears only the other buttons of its WS_GROUP range, so the check
    // outside the group stays ticked.
    SendMessage(GetDlgItem(dialog, kColumnsRadio), BM_CLICK, 0, 0);
    EXPECT_EQ(wnd->GetCheckedRadioButton(kRowsRadio, kColumnsRadio), kColumnsRadio);
    EXPECT_EQ(wnd->IsDlgButtonChecked(kRowsRadio), BST_UNCHECKED);
    EXPECT_EQ(wnd->IsDlgButtonChecked(kBalanceCheck), BST_CHECKED) << "not in the group";
    // CheckRadioButton checks the last ID given and clears the rest of the range.
    wnd->CheckRadioButton(kRowsRadio, kColumnsRadio, kRowsRadio);
    EXPECT_EQ(wnd->GetCheckedRadioButton(kRowsRadio, kColumnsRadio), kRowsRadio);
    PostKey(VK_ESCAPE);
  };
  dlg.DoModal();
}

TEST_F(DialogTest, AGroupBoxLetsClicksThroughToTheButtonsInsideIt) {
  CSettingsDlg dlg(&m_owner);
  m_responder.onDialog = [&](HWND dialog, UINT) {
    auto centre = [](HWND hwnd) {
      RECT r;
      GetWindowRect(hwnd, &r);
      return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    HWND columns = GetDlgItem(dialog, kColumnsRadio);
    EXPECT_EQ(WindowFromPoint(centre(columns)), columns);
    // Inside the group box where no button is: the dialog itself.
    HWND group = GetWindow(columns, GW_HWNDPREV);
    while (group != nullptr && GetDlgCtrlID(group) != IDC_STATIC) group = GetWindow(group, GW_HWNDPREV);
    ASSERT_NE(group, nullptr);
    RECT box;
    GetWindowRect(group, &box);
    // A point inside the box but off every button falls through the box to the dialog, which is
    // how a click at the radio's centre reaches the radio.
    EXPECT_EQ(WindowFromPoint(POINT{box.right - 2, box.bottom - 2}), dialog);
    PostClickAt(centre(columns));
    PostKey(VK_RETURN);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_order, 1) << "the click checked the radio button";
}

TEST_F(DialogTest, DisabledControlsTakeNoClicks) {
  CSettingsDlg dlg(&m_owner);
  m_responder.onDialog = [&](HWND dialog, UINT) {
    HWND check = GetDlgItem(dialog, kBalanceCheck);
    EnableWindow(check, FALSE);
    // PostClick returns false when the target can't take the click: here a disabled control, and
    // below the owner disabled by the modal loop. BM_CLICK sent straight to the disabled check
    // leaves it ticked.
    EXPECT_FALSE(PostClick(check));
    SendMessage(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The owner is disabled while the modal dialog runs.
    EXPECT_FALSE(PostClick(m_owner.m_hWnd));
    PostKey(VK_RETURN);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_balanceClicks, 0);
  // No click arrived, so the member keeps BST_CHECKED from the initial load through OK's save.
  EXPECT_EQ(dlg.m_balance, static_cast<int>(BST_CHECKED));
}

TEST_F(DialogTest, DataExchangeWithAMissingControlFails) {
  class CBrokenDlg : public CSettingsDlg {
   public:
    using CSettingsDlg::CSettingsDlg;

   protected:
    // Control 999 is not in the template, so every exchange fails.
    void DoDataExchange(CDataExchange* dx) override {
      std::string text;
      DDX_Text(dx, 999, text);
    }
  };
  CBrokenDlg dlg(&m_owner);
  m_responder.onDialog = [&](HWND dialog, UINT) {
    // Saving fails on the missing control, which is also why OK can't end this dialog.
    EXPECT_FALSE(CWnd::FromHandle(dialog)->UpdateData(TRUE));
    PostKey(VK_RETURN);  // OnOK cannot save: the dialog stays
    PostKey(VK_ESCAPE);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, MessageBoxIsAnsweredByTheResponderAndRecordedWithItsOwnerDisabled) {
  bool ownerDisabled = false;
  m_responder.onBox = [&](const MessageBoxInfo& box) {
    ownerDisabled = !IsWindowEnabled(m_owner.m_hWnd);
    // The owner is disabled while the responder runs and enabled again once the box returns.
    return box.text == "Pokračovat?" ? IDYES : IDOK;
  };
  const int answer = m_owner.MessageBox("Pokračovat?", "Davuvuvu 2V",
                                        MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION);
  EXPECT_EQ(answer, IDYES);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner.m_hWnd));
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  const MessageBoxInfo& box = ShownMessageBoxes()[0];
  EXPECT_EQ(box.owner, m_owner.m_hWnd);
  EXPECT_EQ(box.caption, "Davuvuvu 2V");
  EXPECT_EQ(box.Buttons(), MB_YESNO);
  EXPECT_EQ(box.Icon(), MB_ICONINFORMATION);
  // MB_DEFBUTTON2 picks the second of Yes and No, so the default is IDNO even though the answer
  // was IDYES.
  EXPECT_EQ(box.DefaultButtonId(), IDNO);
  EXPECT_EQ(box.answer, IDYES);
}

TEST_F(DialogTest, WithoutAnAnswerABoxTakesItsDefaultButton) {
  struct Case {
    UINT type;
    int responderAnswer;  // 0: no responder
    int expected;
  };
  const Case cases[] = {
      {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
      {MB_YESNO, 0, IDYES},
      {MB_OK | MB_ICONEXCLAMATION, 0, IDOK},
      {MB_YESNO | MB_DEFBUTTON2, IDOK, IDNO},  // not one of the box's buttons
      {MB_OK | MB_DEFBUTTON3, 0, IDOK},        // no third button
  };
  for (const Case& c : cases) {
    // A zero answer clears the responder. onBox captures c by reference, so each pass answers with
    // the current case's value; IDOK is not a button of a Yes/No box, so its default IDNO is
    // taken, and a third default on a one-button box falls back to IDOK.
    SetUserResponder(c.responderAnswer == 0 ? nullptr : &m_responder);
    m_responder.onBox = [&](const MessageBoxInfo&) { return c.responderAnswer; };
    EXPECT_EQ(MessageBox(nullptr, "?", "", c.type), c.expected) << std::hex << c.type;
  }
}

TEST_F(DialogTest, AfxMessageBoxUsesTheStringTableTheAppNameAndTheMainWindow) {
  // The fixture's responder has no onBox here, so the base responder answers.
  EXPECT_EQ(AfxMessageBox(kPromptString, MB_OKCANCEL | MB_ICONSTOP), IDOK);
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  const MessageBoxInfo& box = ShownMessageBoxes()[0];
  EXPECT_EQ(box.text, "Pokračovat?");
  // The text comes from string 600 of kTable, the caption from the table's module name and the
  // owner from the main window set in SetUp.
  EXPECT_EQ(box.caption, "PlatformTest");
  EXPECT_EQ(box.owner, m_owner.m_hWnd);
  EXPECT_EQ(box.Icon(), MB_ICONSTOP);
}

TEST_F(DialogTest, ALibraryExceptionReportsItselfInAMessageBox) {
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    // ReportError shows the box; Delete frees the exception, which was thrown by pointer.
    e->ReportError();
    e->Delete();
  }
  ASSERT_EQ(ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ShownMessageBoxes()[0].text, "Out of memory.");
  EXPECT_EQ(ShownMessageBoxes()[0].Buttons(), MB_OK);
}

// ---------------------------------------------------------------------------
// CWnd objects and their windows

class CCountingWnd : public CWnd {
 public:
  // Set only on heap objects: PostNcDestroy then counts and deletes the object; stack objects
  // leave it null and are not deleted there.
  int* destroyedObjects = nullptr;
  std::vector<UINT> seen;

  const MessageMap* GetMessageMap() const override {
    static const MessageMap& map = KeepMessageMap(new MessageMap(CWnd::GetMessageMap(), {
        MapMessage(WM_USER + 5, &CCountingWnd::OnUser5),
    }));
    return &map;
  }
  // Records every message before the base routing, including WM_CREATE sent during CreateEx.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }

 protected:
  void PostNcDestroy() override {
    if (destroyedObjects != nullptr) {
      ++*destroyedObjects;
      delete this;
    }
  }

 private:
  // Doubles wParam so a test can tell the map's handler answered: 21 gives 42.
  LRESULT OnUser5(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam * 2); }
};

TEST_F(DialogTest, AWindowOfAnObjectRoutesItsMessagesThroughTheMessageMap) {
  CCountingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(WS_POPUP, "", RECT{}, nullptr));
  EXPECT_EQ(wnd.seen.front(), WM_CREATE);
  EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 21), 42);
  wnd.SetWindowText("text");  // default processing keeps it
  std::string text;
  wnd.GetWindowText(text);
  EXPECT_EQ(text, "text");
  EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
}

TEST_F(DialogTest, ObjectAndWindowLifetimesFollowEachOther) {
  // An object destroyed with its window open takes the window along.
  HWND hwnd = nullptr;
  {
    CCountingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(WS_POPUP, "", RECT{}, nullptr));
    hwnd = wnd.m_hWnd;
  }
  // Destroying the object destroyed its window too.
  EXPECT_FALSE(IsWindow(hwnd));

  // An object that deletes itself after its window has gone.
  int deleted = 0;
  auto* self = new CCountingWnd;
  self->destroyedObjects = &deleted;
  ASSERT_TRUE(self->CreateEx(WS_POPUP, "", RECT{}, nullptr));
  hwnd = self->m_hWnd;
  DestroyWindow(hwnd);
  // DestroyWindow led to PostNcDestroy, which deleted the object, so FromHandlePermanent finds
  // none afterwards.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);

  // A subclassed window outlives its object and gets its procedure back.
  HWND plain = CreateControl(ControlKind::kButton, m_owner.m_hWnd, 9, BS_AUTOCHECKBOX, "x",
                             RECT{0, 0, 10, 10});
  {
    CCountingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(plain));
    EXPECT_EQ(SendMessage(plain, WM_USER + 5, 4, 0), 8);
    // Messages the map doesn't handle pass to the button's own procedure, which ticks it.
    SendMessage(plain, BM_CLICK, 0, 0);  // reaches the button's own procedure
  }
  EXPECT_TRUE(IsWindow(plain));
  EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), BST_CHECKED);
  // With the object gone the button's own procedure is back, so WM_USER + 5 is no longer doubled
  // and yields 0.
  EXPECT_EQ(SendMessage(plain, WM_USER + 5, 4, 0), 0);
}

TEST_F(DialogTest, TemporaryObjectsStandForWindowsWithoutOne) {
  HWND plain = CreatePlatformWindow(WindowDesc{});
  // A window made without a CWnd gets a temporary object; repeated FromHandle calls give the same
  // one, but it is not permanent.
  CWnd* temporary = CWnd::FromHandle(plain);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(temporary->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandle(plain), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  temporary->SetWindowText("kept");
  EXPECT_EQ(GetWindowTextString(plain), "kept");
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  DestroyWindow(plain);
}

TEST_F(DialogTest, SafeOwnerIsTheTopLevelWindowOrTheMainWindow) {
  CWnd child;
  ASSERT_TRUE(child.CreateEx(WS_CHILD, "", RECT{}, &m_owner, 3));
  // A child's safe owner is its top-level parent; with no window given it is the main window, and
  // null once that is cleared.
  EXPECT_EQ(CWnd::GetSafeOwner(&child), &m_owner);
  EXPECT_EQ(CWnd::GetSafeOwner(nullptr), &m_owner);
  EXPECT_EQ(AfxGetMainWnd(), &m_owner);
  SetMainWindow(nullptr);
  EXPECT_EQ(CWnd::GetSafeOwner(nullptr), nullptr);
}

}  // namespace
