// Menus: a menu bar of popups loaded from a module's menu template, popups
// tracked at a point, grayed items, and CMenu.
//
// A menu handle names a live menu object (a bar or a popup); handles are
// never reused. A popup of a loaded bar belongs to the bar and goes with it.
//
// TrackPopupMenu shows a popup. Headless there is nobody to choose, so the
// user responder (platform/message_box.h) does: ChooseMenuItem is given the
// popup as it is shown (its items with their texts, IDs and grayed states,
// the point and the owner) and answers a command ID, or 0 for none (the
// menu dismissed). A grayed item, a separator or an ID the popup does not
// have counts as no choice. A chosen command is sent to the owner window as
// WM_COMMAND (wParam MAKEWPARAM(id, 0), lParam 0) before TrackPopupMenu
// returns. Every popup shown is recorded, for assertions.
#pragma once

#include <string>
#include <vector>

#include "platform/templates.h"
#include "platform/types.h"

// EnableMenuItem flags (MF_STRING, MF_GRAYED and MF_SEPARATOR are in
// templates.h).
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_DISABLED = 0x0002;
// GetMenuState of an item that opens a popup: this bit, with the popup's item
// count in bits 8 to 15.
constexpr UINT MF_POPUP = 0x0010;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_RETURNCMD = 0x0100;  // return the ID instead of sending WM_COMMAND

// One item of a popup as it was shown.
struct MenuItemInfo {
  UINT id = 0;           // 0 for a separator
  std::string text;      // "" for a separator
  bool separator = false;
  bool grayed = false;
};

// One popup as it was shown.
struct MenuInfo {
  HMENU menu = nullptr;
  std::string title;     // the popup's text in its menu bar
  std::vector<MenuItemInfo> items;
  POINT point;           // screen coordinates
  UINT flags = 0;
  HWND owner = nullptr;
  UINT chosen = 0;       // the command chosen; 0 for none
};

// The menu bar of template id in module (null when there is none).
HMENU LoadMenu(HINSTANCE module, UINT id);
// The menu of template id in the current module state (resource handle
// first, then the instance handle).
HMENU AfxLoadMenu(UINT id);
// Destroys a menu and its popups. FALSE for a handle that is not live and
// for a popup of a bar, which goes only with its bar.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0 for a separator, -1 for a popup or none
// Sets the item's MF_GRAYED and MF_DISABLED bits from flags. Returns its
// previous state (MF_GRAYED, MF_DISABLED or both; MF_ENABLED for neither),
// or -1 when there is no such item. A disabled item cannot be chosen either,
// but it is not shown grayed.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_GRAYED, MF_DISABLED and MF_SEPARATOR bits (MF_POPUP and the
// count for a popup), or -1 when there is no such item. MF_BYCOMMAND looks
// into the popups of a bar too.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The chosen command with TPM_RETURNCMD; otherwise non-zero when a command
// was chosen (and sent). 0 when nothing was chosen or the owner is not a
// window.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

// For a display, where a person chooses: shows the popup as a window of its
// own at menu.point (aligned by menu.flags, kept on the screen) and tracks
// it until an item is chosen (a click on it, or Enter on the item marked
// with the arrow keys; grayed items and separators are never chosen) or it
// is dismissed (Esc, Alt, a click outside it, WM_CANCELMODE, or nothing
// that can arrive). The command ID chosen, or 0. A display's responder
// calls it from ChooseMenuItem.
UINT TrackMenuWindow(const MenuInfo& menu);
// The class name of that window.
inline constexpr const char* kPopupMenuClassName = "PopupMenu";

// Every popup shown since the last clear, oldest first.
const std::vector<MenuInfo>& ShownMenus();
void ClearShownMenus();
// Number of live menu objects (a bar and each of its popups count as one
// each), for leak checks in tests.
int LiveMenuCount();

class CWnd;

class CMenu {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  // Destroys the menu it holds, loaded or attached, unless it was detached
  // first. The temporaries of FromHandle and GetSubMenu destroy nothing.
  ~CMenu();

  HMENU m_hMenu = nullptr;
  HMENU GetSafeHmenu() const { return m_hMenu; }

  // Loads menu id from the current module state's resources.
  BOOL LoadMenu(UINT id);
  BOOL DestroyMenu();
  BOOL Attach(HMENU menu);
  HMENU Detach();
  // A popup of this menu: a temporary CMenu owned by the platform, valid
  // while this menu lives.
  CMenu* GetSubMenu(int position) const;
  UINT EnableMenuItem(UINT item, UINT flags);
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuItemCount() const;
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

  static CMenu* FromHandle(HMENU menu);
};
