// CMenu, apart from the menu functions because it needs CWnd (the class
// library target).
#include <memory>
#include <unordered_map>

#include "platform/menu.h"
#include "platform/wnd.h"

namespace {

// Each handle maps to the CMenu that last attached it.
std::unordered_map<HMENU, CMenu*>& PermanentMap() {
  static std::unordered_map<HMENU, CMenu*> map;
  return map;
}

// A temporary stands for a menu that no CMenu holds; it is let go without
// destroying the menu.
struct ReleaseTemporary {
  // m_hMenu is cleared first so that the destructor finds nothing to destroy.
  void operator()(CMenu* menu) const {
    menu->m_hMenu = nullptr;
    delete menu;
  }
};

// Temporaries of menus that are gone are released at the next FromHandle.
std::unordered_map<HMENU, std::unique_ptr<CMenu, ReleaseTemporary>>& TemporaryMap() {
  static std::unordered_map<HMENU, std::unique_ptr<CMenu, ReleaseTemporary>> map;
  return map;
}

}  // namespace

CMenu::~CMenu() {
  // Detach runs before the destroy so that the map entry goes away with the handle.
  if (m_hMenu != nullptr) ::DestroyMenu(Detach());
}

BOOL CMenu::LoadMenu(UINT id) {
  if (m_hMenu != nullptr) return FALSE;
  HMENU menu = ::AfxLoadMenu(id);
  return menu != nullptr ? Attach(menu) : FALSE;
}

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  return ::DestroyMenu(Detach());
}

BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu != nullptr || !::IsMenu(menu)) return FALSE;
  m_hMenu = menu;
  PermanentMap()[menu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  auto& permanent = PermanentMap();
  auto it = permanent.find(menu);
  // The entry is erased only when it names this object, so another CMenu attached to the same
  // handle stays registered.
  if (it != permanent.end() && it->second == this) permanent.erase(it);
  m_hMenu = nullptr;
  return menu;
}

CMenu* CMenu::GetSubMenu(int position) const {
  return FromHandle(::GetSubMenu(m_hMenu, position));
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
  return ::EnableMenuItem(m_hMenu, item, flags);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  return ::GetMenuState(m_hMenu, item, flags);
}

int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : nullptr,
                          rect);
}

CMenu* CMenu::FromHandle(HMENU menu) {
  // A position with no popup yields a null handle, which is not a menu, so GetSubMenu gives null.
  if (!::IsMenu(menu)) return nullptr;
  auto& permanent = PermanentMap();
  auto found = permanent.find(menu);
  if (found != permanent.end()) return found->second;
  auto& temporaries = TemporaryMap();
  // Temporaries of dead menus are dropped here. A live menu keeps the same temporary pointer
  // across calls.
  std::erase_if(temporaries, [](const auto& entry) { return !::IsMenu(entry.first); });
  auto& temporary = temporaries[menu];
  if (!temporary) {
    temporary.reset(new CMenu);
    temporary->m_hMenu = menu;
  }
  return temporary.get();
}
