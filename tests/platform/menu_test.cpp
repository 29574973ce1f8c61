// Menus loaded from templates and context menus answered by the responder,
// the way the cell grid uses them: load the bar, gray what does not apply,
// track one popup at the pointer for a window whose message map takes the
// command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/wnd.h"

namespace {

// Command ids must match the item templates and the owner's map; kBrowse to kRemove spans 11 to
// 14, so the range entry also covers kAlign and kSelectAll.
constexpr UINT kCellMenu = 300;
constexpr UINT kOtherMenu = 301;
constexpr UINT kProperties = 10;
constexpr UINT kBrowse = 11;
constexpr UINT kAlign = 12;
constexpr UINT kSelectAll = 13;
constexpr UINT kRemove = 14;

// Tests expect a separator to report id 0, empty text and MF_SEPARATOR.
constexpr MenuItemTemplate kSeparator = {0, nullptr, MF_SEPARATOR};
// Six items, at positions 0 to 5; kRemove starts grayed here, and a fresh load must restore that
// state.
const MenuItemTemplate kSelectionItems[] = {
    {kProperties, "&Vlastnosti\tAlt+Enter", MF_STRING},
    kSeparator,
    {kBrowse, "&Procházet", MF_STRING},
    {kRemove, "&Vyřadit\tDel", MF_GRAYED},
    kSeparator,
    {kAlign, "&Zarovnat", MF_STRING},
};
const MenuItemTemplate kGridItems[] = {
    {kAlign, "&Zarovnat", MF_STRING},
    {kSelectAll, "&Vybrat vše\tCtrl+A", MF_STRING},
};
// Each entry gives one bar item with a titled popup, so loading kCellMenu creates three menus: the
// bar and two popups.
const MenuPopupTemplate kCellPopups[] = {{"Buňky", kSelectionItems}, {"Mřížka", kGridItems}};
const MenuTemplate kCellMenuTemplate = {kCellPopups};
const MenuPopupTemplate kOtherPopups[] = {{"Jiné", kGridItems}};
const MenuTemplate kOtherMenuTemplate = {kOtherPopups};
const MenuResource kMenus[] = {{kCellMenu, &kCellMenuTemplate},
                               {kOtherMenu, &kOtherMenuTemplate}};
const ResourceTable kTable = {kResourceTableVersion, "MenuTest", {}, {}, kMenus, {}};

// A window whose message map takes the menu's commands.
class CCommandWnd : public CWnd {
 public:
  std::vector<UINT> commands;

  const MessageMap* GetMessageMap() const override {
    // The map is built on the first call and kept in a local static; kProperties goes to
    // OnProperties, and any id from 11 to 14 goes to OnCellCommand with that id.
    static const MessageMap& map = KeepMessageMap(new MessageMap(CWnd::GetMessageMap(), {
        MapCommand(kProperties, &CCommandWnd::OnProperties),
        MapCommandRange(kBrowse, kRemove, &CCommandWnd::OnCellCommand),
    }));
    return &map;
  }

 private:
  void OnProperties() { commands.push_back(kProperties); }
  void OnCellCommand(UINT id) { commands.push_back(id); }
};

// Counts each tracked popup and returns what choose answers, or 0, meaning dismissed, when choose
// is empty.
class MenuResponder : public UserResponder {
 public:
  std::function<UINT(const MenuInfo&)> choose;
  int asked = 0;

  UINT ChooseMenuItem(const MenuInfo& menu) override {
    ++asked;
    return choose ? choose(menu) : 0;
  }
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Making the table both the instance and the resource handle lets AfxLoadMenu find kMenus.
    m_state.m_hCurrentInstanceHandle = RegisterResourceModule(&kTable);
    m_state.m_hCurrentResourceHandle = m_state.m_hCurrentInstanceHandle;
    // Clearing the record and noting the live count before anything is loaded give each test its
    // own baseline.
    ClearShownMenus();
    m_liveMenus = LiveMenuCount();
    ASSERT_TRUE(m_owner.CreateEx(WS_POPUP | WS_VISIBLE, "Grid", RECT{0, 0, 400, 300}, nullptr));
    SetUserResponder(&m_responder);
  }
  void TearDown() override {
    SetUserResponder(nullptr);
    m_owner.DestroyWindow();
    // Each test must destroy what it loads, by DestroyMenu on the bar or by a CMenu leaving scope,
    // or this count stays above the baseline.
    EXPECT_EQ(LiveMenuCount(), m_liveMenus) << "every menu loaded was destroyed";
  }

  AFX_MODULE_STATE m_state;
  // By declaration order the guard is built after m_state and destroyed after m_owner, so the
  // owner window lives wholly within the guard's lifetime.
  CModuleStateGuard m_guard{&m_state};
  CCommandWnd m_owner;
  MenuResponder m_responder;
  int m_liveMenus = 0;
};

TEST_F(MenuTest, ALoadedBarHasThePopupsAndItemsOfItsTemplate) {
  HMENU bar = AfxLoadMenu(kCellMenu);
  ASSERT_TRUE(IsMenu(bar));
  EXPECT_EQ(LiveMenuCount(), m_liveMenus + 3) << "the bar and its two popups";
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1)) << "an item that opens a popup";
  // A popup item's state carries its submenu's item count from bit 8 up: six items give 6 << 8,
  // combined with MF_POPUP.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (6u << 8));

  HMENU selection = GetSubMenu(bar, 0);
  ASSERT_TRUE(IsMenu(selection));
  EXPECT_EQ(GetMenuItemCount(selection), 6);
  EXPECT_EQ(GetMenuItemID(selection, 0), kProperties);
  EXPECT_EQ(GetMenuItemID(selection, 1), 0u) << "a separator";
  EXPECT_EQ(GetMenuItemID(selection, 6), static_cast<UINT>(-1)) << "past the end";
  EXPECT_EQ(GetMenuState(selection, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(selection, kRemove, MF_BYCOMMAND), MF_GRAYED);
  // MF_BYCOMMAND searches into submenus, so the bar finds kRemove in its first popup; an unknown
  // id such as 999 gives -1.
  EXPECT_EQ(GetMenuState(bar, kRemove, MF_BYCOMMAND), MF_GRAYED) << "found through the bar";
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(selection, 0), nullptr);
  EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 1), 1), kSelectAll);

  EXPECT_EQ(AfxLoadMenu(999), nullptr);
  // A null instance loads nothing rather than searching the registered table.
  EXPECT_EQ(LoadMenu(nullptr, kCellMenu), nullptr);
  EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(MenuTest, TheChosenCommandReachesTheOwnersMessageMapOnlyWhenItCanBeChosen) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kCellMenu));
  // Grayed through the bar, as the grid grays what does not apply.
  EXPECT_EQ(menu.EnableMenuItem(kBrowse, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  // EnableMenuItem returns the previous state: MF_ENABLED the first time, MF_GRAYED the second,
  // and -1 for an unknown id.
  EXPECT_EQ(menu.EnableMenuItem(kBrowse, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED);
  EXPECT_EQ(menu.EnableMenuItem(99, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);

  struct Case {
    const char* what;
    UINT answer;
    UINT expected;  // the command that arrives; 0 for none
  };
  // kSelectAll lies inside the mapped range 11 to 14 but sits in the other popup, so it is
  // refused: an answer must be an enabled item of the popup shown, not merely a command the map
  // would take.
  const Case cases[] = {
      {"an enabled item", kProperties, kProperties},
      {"an enabled item of the range entry", kAlign, kAlign},
      {"grayed in the template", kRemove, 0},
      {"grayed by the program", kBrowse, 0},
      {"an item of the other popup", kSelectAll, 0},
      {"dismissed", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_owner.commands.clear();
    m_responder.choose = [&](const MenuInfo&) { return c.answer; };
    // Without TPM_RETURNCMD the result is TRUE only when a command reached the owner.
    const BOOL result = popup->TrackPopupMenu(TPM_RIGHTBUTTON, 50, 60, &m_owner);
    EXPECT_EQ(result, c.expected != 0 ? TRUE : FALSE);
    EXPECT_EQ(m_owner.commands,
              c.expected != 0 ? std::vector<UINT>{c.expected} : std::vector<UINT>{});
    // Every track adds a record, even when it is dismissed or the answer is refused; chosen stays
    // 0 in those cases.
    ASSERT_FALSE(ShownMenus().empty());
    EXPECT_EQ(ShownMenus().back().chosen, c.expected);
  }
  EXPECT_EQ(ShownMenus().size(), std::size(cases));

  // A disabled item is shown as usual but cannot be chosen either.
  EXPECT_EQ(popup->EnableMenuItem(0, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
  m_responder.choose = [](const MenuInfo&) { return kProperties; };
  EXPECT_FALSE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 50, 60, &m_owner));
  EXPECT_FALSE(ShownMenus().back().items[0].grayed);
}

TEST_F(MenuTest, TheResponderSeesThePopupAsShownAndTheRecordKeepsIt) {
  HMENU bar = AfxLoadMenu(kCellMenu);
  HMENU selection = GetSubMenu(bar, 0);
  // Position 2 is kBrowse, after kProperties and the separator.
  EnableMenuItem(selection, 2, MF_BYPOSITION | MF_GRAYED);
  MenuInfo seen;
  m_responder.choose = [&](const MenuInfo& menu) {
    seen = menu;
    return 0u;
  };
  // The flags and point reach the responder unchanged; the dismissal makes the call return FALSE.
  EXPECT_FALSE(TrackPopupMenu(selection, TPM_LEFTALIGN | TPM_RIGHTBUTTON, 120, 80, 0,
                              m_owner.m_hWnd, nullptr));

  EXPECT_EQ(seen.menu, selection);
  EXPECT_EQ(seen.title, "Buňky");
  EXPECT_EQ(seen.point.x, 120);
  EXPECT_EQ(seen.point.y, 80);
  EXPECT_EQ(seen.flags, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
  EXPECT_EQ(seen.owner, m_owner.m_hWnd);
  struct Expected {
    UINT id;
    const char* text;
    bool separator;
    bool grayed;
  };
  // kRemove is grayed by the template and kBrowse by the call above; separators have id 0 and no
  // text.
  const Expected expected[] = {
      {kProperties, "&Vlastnosti\tAlt+Enter", false, false},
      {0, "", true, false},
      {kBrowse, "&Procházet", false, true},
      {kRemove, "&Vyřadit\tDel", false, true},
      {0, "", true, false},
      {kAlign, "&Zarovnat", false, false},
  };
  ASSERT_EQ(seen.items.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen.items[i].id, expected[i].id);
    EXPECT_EQ(seen.items[i].text, expected[i].text);
    EXPECT_EQ(seen.items[i].separator, expected[i].separator);
    EXPECT_EQ(seen.items[i].grayed, expected[i].grayed);
  }
  ASSERT_EQ(ShownMenus().size(), 1u);
  EXPECT_EQ(ShownMenus()[0].items.size(), seen.items.size());
  EXPECT_TRUE(ShownMenus()[0].items[2].grayed);
  EXPECT_EQ(ShownMenus()[0].chosen, 0u);
  DestroyMenu(bar);
}

TEST_F(MenuTest, WithReturnCmdTheCommandIsReturnedInsteadOfSent) {
  HMENU bar = AfxLoadMenu(kCellMenu);
  m_responder.choose = [](const MenuInfo&) { return kSelectAll; };
  // kSelectAll is an enabled item of popup 1, so its id comes back as the result; the owner's
  // range entry would take it, yet nothing is sent.
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(bar, 1), TPM_RETURNCMD, 0, 0, 0, m_owner.m_hWnd, nullptr),
            static_cast<BOOL>(kSelectAll));
  EXPECT_TRUE(m_owner.commands.empty());
  DestroyMenu(bar);
}

TEST_F(MenuTest, WithoutALiveOwnerNothingIsShown) {
  HMENU bar = AfxLoadMenu(kCellMenu);
  HMENU popup = GetSubMenu(bar, 0);
  m_responder.choose = [](const MenuInfo&) { return kProperties; };
  // Created and destroyed at once, it leaves a handle that names no window.
  HWND gone = CreatePlatformWindow(WindowDesc{});
  DestroyWindow(gone);
  for (HWND owner : {HWND{nullptr}, gone}) {
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  }
  // Neither a null owner nor a dead one reaches the responder or the record.
  EXPECT_EQ(m_responder.asked, 0);
  EXPECT_TRUE(ShownMenus().empty());
  DestroyMenu(bar);
  // Destroying the bar also made the popup's handle stale.
  EXPECT_EQ(TrackPopupMenu(popup, 0, 0, 0, 0, m_owner.m_hWnd, nullptr), 0) << "a stale menu";
  EXPECT_EQ(m_responder.asked, 0);
}

TEST_F(MenuTest, EachLoadIsACopyOfItsOwn) {
  // Each load builds fresh menus from the template, so changes to first and second stay apart and
  // third starts from the template's states.
  HMENU first = AfxLoadMenu(kCellMenu);
  HMENU second = AfxLoadMenu(kCellMenu);
  ASSERT_NE(first, second);
  EnableMenuItem(first, kProperties, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(second, kRemove, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_EQ(GetMenuState(first, kProperties, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(second, kProperties, MF_BYCOMMAND), MF_ENABLED);
  EXPECT_EQ(GetMenuState(first, kRemove, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(second, kRemove, MF_BYCOMMAND), MF_ENABLED);

  HMENU third = AfxLoadMenu(kCellMenu);
  EXPECT_EQ(GetMenuState(third, kProperties, MF_BYCOMMAND), MF_ENABLED) << "the template is kept";
  EXPECT_EQ(GetMenuState(third, kRemove, MF_BYCOMMAND), MF_GRAYED);
  for (HMENU menu : {first, second, third}) DestroyMenu(menu);
}

TEST_F(MenuTest, ABarGoesWithItsPopupsAndHandlesAreNotReused) {
  HMENU bar = AfxLoadMenu(kCellMenu);
  HMENU popup = GetSubMenu(bar, 1);
  EXPECT_FALSE(DestroyMenu(popup)) << "a popup goes only with its bar";
  EXPECT_TRUE(IsMenu(popup));
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(popup));
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_EQ(LiveMenuCount(), m_liveMenus);
  // A new load gets new handles, so stale handles never name a live menu.
  HMENU next = AfxLoadMenu(kCellMenu);
  EXPECT_NE(next, bar);
  EXPECT_NE(next, popup);
  DestroyMenu(next);
}

TEST_F(MenuTest, ACMenuDestroysWhatItHoldsUnlessDetached) {
  HMENU kept = nullptr;
  {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kCellMenu));
    // The second load fails and the first menu stays held.
    EXPECT_FALSE(menu.LoadMenu(kCellMenu)) << "it already holds one";
    EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu), &menu);
    CMenu* popup = menu.GetSubMenu(1);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuItemCount(), 2);
    // The same index gives back the same temporary CMenu object each time.
    EXPECT_EQ(menu.GetSubMenu(1), popup) << "one temporary per menu";
    EXPECT_EQ(menu.GetSubMenu(5), nullptr);
  }
  EXPECT_EQ(LiveMenuCount(), m_liveMenus);
  {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kOtherMenu));
    // Detach hands out the handle and empties the CMenu, so its destructor leaves the menu alive.
    kept = menu.Detach();
    EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
  }
  EXPECT_TRUE(IsMenu(kept));
  {
    CMenu menu;
    EXPECT_FALSE(menu.Attach(nullptr));
    ASSERT_TRUE(menu.Attach(kept));
  }
  EXPECT_FALSE(IsMenu(kept)) << "an attached menu is held, so it is destroyed too";
  EXPECT_EQ(CMenu::FromHandle(kept), nullptr);
}

TEST_F(MenuTest, AResourceModuleMenuIsPreferredAndOutlivesTheModule) {
  HINSTANCE module = LoadLibrary("RivozaTestResources");
  ASSERT_NE(module, nullptr);
  // With the module as the resource handle, AfxLoadMenu looks there first: the module's kCellMenu
  // has a single popup, while kOtherMenu, absent there, comes from the program's table with its
  // one popup.
  AfxSetResourceHandle(module);
  HMENU translated = AfxLoadMenu(kCellMenu);
  HMENU own = AfxLoadMenu(kOtherMenu);
  ASSERT_NE(translated, nullptr);
  ASSERT_NE(own, nullptr) << "the module lacks it; the program's own fills the gap";
  EXPECT_EQ(GetMenuItemCount(translated), 1);
  EXPECT_EQ(GetMenuItemCount(own), 1);
  // The resource handle is set back before the module is freed.
  AfxSetResourceHandle(m_state.m_hCurrentInstanceHandle);
  EXPECT_TRUE(FreeLibrary(module));

  // The loaded menu is a copy: its texts stay when the module is gone.
  m_responder.choose = [](const MenuInfo&) { return kProperties; };
  EXPECT_TRUE(TrackPopupMenu(GetSubMenu(translated, 0), 0, 0, 0, 0, m_owner.m_hWnd, nullptr));
  ASSERT_EQ(ShownMenus().size(), 1u);
  // The title and texts come from the module's template, not from the program's own.
  EXPECT_EQ(ShownMenus()[0].title, "Cells");
  EXPECT_EQ(ShownMenus()[0].items[0].text, "&Properties\tAlt+Enter");
  EXPECT_EQ(m_owner.commands, std::vector<UINT>{kProperties});
  DestroyMenu(translated);
  DestroyMenu(own);
}

}  // namespace
