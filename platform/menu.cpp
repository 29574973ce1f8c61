/*
 * Keeps every menu as an object in one process-wide registry, keyed by a counter whose value is
 * cast to the HMENU, so a handle is only a map key. BuildMenu copies a template into a bar whose
 * items each open a popup object that records its bar, and DestroyMenu takes a bar together with
 * its popups. Lookups by position look only at a menu's own items, while lookups by command
 * descend into popups depth first. TrackPopupMenu snapshots the popup into a MenuInfo, asks the
 * user responder for a command, checks that answer against the popup as it is now, records the
 * snapshot, and then returns the ID or sends WM_COMMAND.
 */
#include "platform/menu.h"

#include <map>
#include <utility>

#include "platform/message_box.h"
#include "platform/resource.h"
#include "platform/window.h"

namespace {

// Returned as a UINT wherever the header promises -1 for "no such item".
constexpr UINT kNoItem = static_cast<UINT>(-1);
// Only these two bits of a caller's flags are ever stored in an item's state; with MF_GRAYED |
// MF_BYPOSITION, for example, only MF_GRAYED is kept.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED;

struct MenuItem {
  UINT id = 0;
  std::string text;
  UINT state = 0;  // MF_GRAYED and MF_DISABLED
  bool separator = false;
  HMENU popup = nullptr;  // the popup this item opens (items of a bar)
};

struct MenuObject {
  HMENU bar = nullptr;  // the bar a popup belongs to; null for a bar
  std::vector<MenuItem> items;
};

struct MenuRegistry {
  std::map<std::uintptr_t, MenuObject> menus;
  // Menu handles live in their own range and are never reused.
  std::uintptr_t nextHandle = 0x200000;
  // Appended by every TrackPopupMenu call, including those where nothing is chosen; emptied only
  // by ClearShownMenus.
  std::vector<MenuInfo> shown;
};

MenuRegistry& Registry() {
  static MenuRegistry registry;
  return registry;
}

std::uintptr_t KeyOf(HMENU menu) { return reinterpret_cast<std::uintptr_t>(menu); }

MenuObject* FindMenu(HMENU menu) {
  auto& menus = Registry().menus;
  auto it = menus.find(KeyOf(menu));
  return it == menus.end() ? nullptr : &it->second;
}

HMENU AddMenu(MenuObject object) {
  MenuRegistry& registry = Registry();
  // Post-increment, so the first menu is 0x200000 and the next 0x200001. Because the counter
  // starts there, the null handle is never a key.
  const std::uintptr_t key = registry.nextHandle++;
  registry.menus.emplace(key, std::move(object));
  return reinterpret_cast<HMENU>(key);
}

// Every loaded menu is a copy of its template, so that graying an item
// changes only that copy.
HMENU BuildMenu(const MenuTemplate* menuTemplate) {
  if (menuTemplate == nullptr) return nullptr;
  // The bar is registered first so that each popup can record the bar's handle before the popup is
  // added itself.
  const HMENU bar = AddMenu(MenuObject{});
  for (const MenuPopupTemplate& popupTemplate : menuTemplate->popups) {
    MenuObject popup{bar, {}};
    for (const MenuItemTemplate& itemTemplate : popupTemplate.items) {
      MenuItem item;
      // A separator keeps id 0 and an empty text. Lookups by command skip it through this flag,
      // not through the ID.
      item.separator = (itemTemplate.flags & MF_SEPARATOR) != 0;
      if (!item.separator) {
        item.id = itemTemplate.id;
        item.text = itemTemplate.text != nullptr ? itemTemplate.text : "";
        item.state = itemTemplate.flags & kStateBits;
      }
      popup.items.push_back(std::move(item));
    }
    MenuItem opener;
    opener.text = popupTemplate.text != nullptr ? popupTemplate.text : "";
    opener.popup = AddMenu(std::move(popup));
    FindMenu(bar)->items.push_back(std::move(opener));
  }
  return bar;
}

// The item at a position, or the first item with a command ID, looking into
// popups depth first as a menu bar is searched.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
  MenuObject* object = FindMenu(menu);
  if (object == nullptr) return nullptr;
  if ((flags & MF_BYPOSITION) != 0) {
    // No descent into popups here; a position past the end gives null.
    return item < object->items.size() ? &object->items[item] : nullptr;
  }
  for (MenuItem& candidate : object->items) {
    // An item that opens a popup never matches by ID itself. The first match in item order wins,
    // so an ID present in two popups resolves to the earlier popup.
    if (candidate.popup != nullptr) {
      if (MenuItem* found = FindItem(candidate.popup, item, flags)) return found;
    } else if (!candidate.separator && candidate.id == item) {
      return &candidate;
    }
  }
  return nullptr;
}

// The text of the item that opens popup in its bar.
std::string PopupTitle(HMENU popup, const MenuObject& object) {
  // For a bar, object.bar is null and finds nothing, so the title is empty.
  const MenuObject* bar = FindMenu(object.bar);
  if (bar == nullptr) return {};
  for (const MenuItem& item : bar->items) {
    if (item.popup == popup) return item.text;
  }
  return {};
}

// The command of a popup's own item that can be chosen, or 0.
UINT ChoosableCommand(HMENU popup, UINT id) {
  const MenuObject* object = FindMenu(popup);
  if (object == nullptr || id == 0) return 0;
  for (const MenuItem& item : object->items) {
    if (item.id == id && !item.separator && item.popup == nullptr) {
      // The first own item with the ID decides the result, and either MF_GRAYED or MF_DISABLED
      // makes it unchoosable. Nested popups are not searched.
      return item.state == 0 ? id : 0;
    }
  }
  return 0;
}

}  // namespace

HMENU LoadMenu(HINSTANCE module, UINT id) { return BuildMenu(FindMenuResource(module, id)); }

HMENU AfxLoadMenu(UINT id) { return BuildMenu(AfxFindMenuTemplate(id)); }

BOOL DestroyMenu(HMENU menu) {
  const MenuObject* object = FindMenu(menu);
  if (object == nullptr || object->bar != nullptr) return FALSE;
  auto& menus = Registry().menus;
  for (const MenuItem& item : object->items) {
    // The popups are erased before the bar because object points into the bar's entry and stays
    // valid only until that entry is erased.
    if (item.popup != nullptr) menus.erase(KeyOf(item.popup));
  }
  menus.erase(KeyOf(menu));
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return FindMenu(menu) != nullptr ? TRUE : FALSE; }

HMENU GetSubMenu(HMENU menu, int position) {
  if (position < 0) return nullptr;
  const MenuItem* item = FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return item != nullptr ? item->popup : nullptr;
}

int GetMenuItemCount(HMENU menu) {
  const MenuObject* object = FindMenu(menu);
  return object != nullptr ? static_cast<int>(object->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  if (position < 0) return kNoItem;
  const MenuItem* item = FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (item == nullptr || item->popup != nullptr) return kNoItem;
  return item->id;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* found = FindItem(menu, item, flags);
  if (found == nullptr) return kNoItem;
  // Returns the old bits; for example, an item that was grayed returns MF_GRAYED, and MF_ENABLED
  // as flags clears both bits.
  return std::exchange(found->state, flags & kStateBits);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  const MenuItem* found = FindItem(menu, item, flags);
  if (found == nullptr) return kNoItem;
  if (found->separator) return MF_SEPARATOR;
  if (found->popup != nullptr) {
    const auto count = static_cast<UINT>(GetMenuItemCount(found->popup));
    // For a grayed opener of a three-item popup this is MF_POPUP | MF_GRAYED | 0x300. Counts above
    // 255 keep only their low byte.
    return MF_POPUP | found->state | ((count & 0xFFu) << 8);
  }
  return found->state;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*rect*/) {
  const MenuObject* object = FindMenu(menu);
  // The owner must be a window even with TPM_RETURNCMD.
  if (object == nullptr || !IsWindow(owner)) return FALSE;

  MenuInfo info;
  info.menu = menu;
  info.title = PopupTitle(menu, *object);
  for (const MenuItem& item : object->items) {
    info.items.push_back(
        MenuItemInfo{item.id, item.text, item.separator, (item.state & MF_GRAYED) != 0});
  }
  info.point = POINT{x, y};
  info.flags = flags;
  info.owner = owner;

  static UserResponder fallback;
  UserResponder* responder = GetUserResponder();
  if (responder == nullptr) responder = &fallback;
  // Looked up again after the answer: the responder may have changed or
  // destroyed the menu meanwhile.
  const UINT chosen = ChoosableCommand(menu, responder->ChooseMenuItem(info));
  info.chosen = chosen;
  Registry().shown.push_back(std::move(info));

  if ((flags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(chosen);
  // The owner is checked again because the responder may have destroyed it while answering.
  if (chosen == 0 || !IsWindow(owner)) return FALSE;
  SendMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

const std::vector<MenuInfo>& ShownMenus() { return Registry().shown; }

void ClearShownMenus() { Registry().shown.clear(); }

int LiveMenuCount() { return static_cast<int>(Registry().menus.size()); }
