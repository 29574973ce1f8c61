/*
 * Binds C++ objects to window handles through two registries: a permanent map filled by Attach,
 * and a map of temporaries that FromHandle makes for handles no object holds. Windows made by
 * CreateEx or taken by SubclassWindow get a procedure from MakeWindowProcedure that restores the
 * captured module state and calls Route; Route attaches the object on the first message and, after
 * WM_NCDESTROY, detaches it and calls PostNcDestroy. WindowProc gives WM_COMMAND to OnCommand,
 * WM_NOTIFY to OnNotify (the sending control first), other messages to the message map chain, and
 * anything unhandled to DefWindowProc. The rest are thin wrappers that act on m_hWnd.
 */
#include "platform/wnd.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/controls.h"
#include "platform/data_exchange.h"
#include "platform/dialog.h"
#include "platform/resource.h"

namespace {

// One entry per attached object; Attach adds it, and Detach or DetachAfterDestruction removes it.
// The map does not own the objects.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// Temporary objects for windows that no CWnd is attached to. Those of
// destroyed windows are released at the next FromHandle.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
  // Owns its objects, so a temporary is deleted when its entry is erased.
  static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

// Lets callers pass a null object and get a null handle.
HWND HandleOf(const CWnd* wnd) { return wnd != nullptr ? wnd->m_hWnd : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Message maps

bool MessageMapEntry::Matches(UINT msg, WPARAM wParam, LPARAM lParam) const {
  if (msg != message) return false;
  // Notifications match on the NMHDR's code and on idFrom within [firstId, lastId].
  // MapNotifyReflect's range 0..0xFFFFFFFF accepts a notification from any ID.
  if (message == WM_NOTIFY || message == WM_REFLECT_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->code != code) return false;
    const std::uintptr_t id = header->idFrom;
    return id >= firstId && id <= lastId;
  }
  // Any message other than WM_COMMAND and the two notifications matches on the message alone.
  if (message != WM_COMMAND) return true;
  // wParam 0x00000FA2 gives ID 4002 and code 0 (BN_CLICKED), so it matches MapCommand(4002, ...).
  const UINT id = LOWORD(wParam);
  return HIWORD(wParam) == code && id >= firstId && id <= lastId;
}

const MessageMap& KeepMessageMap(MessageMap* map) {
  // Never destroyed, and reachable from here to the end of the program.
  static auto* kept = new std::vector<std::unique_ptr<MessageMap>>;
  kept->emplace_back(map);
  return *map;
}

const MessageMapEntry* MessageMap::Find(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Entries of the derived map are tried before its bases'. A derived class's entry for the same
  // message therefore hides the base's.
  for (const MessageMap* map = this; map != nullptr; map = map->m_base) {
    for (const MessageMapEntry& entry : map->m_entries) {
      if (entry.Matches(message, wParam, lParam)) return &entry;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Attachment

CWnd::~CWnd() {
  // A temporary only wraps a window it did not make, so it leaves that window alone. An object
  // that is not bound has nothing to undo.
  if (m_hWnd == nullptr || m_temporary) return;
  // Read before Detach, which clears m_superProc.
  const bool subclassed = static_cast<bool>(m_superProc);
  HWND hwnd = Detach();
  // A window this object made goes with it; a subclassed one belongs to
  // someone else and only gets its procedure back.
  if (!subclassed) ::DestroyWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  auto& map = PermanentMap();
  auto it = map.find(hwnd);
  return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(hwnd)) return permanent;
  auto& temporaries = TemporaryMap();
  // Temporaries of dead windows are dropped on each call. A temporary therefore lives until the
  // first FromHandle after its window is destroyed.
  std::erase_if(temporaries, [](const auto& entry) { return !IsWindow(entry.first); });
  auto it = temporaries.find(hwnd);
  if (it != temporaries.end()) return it->second.get();
  auto wnd = std::make_unique<CWnd>();
  wnd->m_hWnd = hwnd;
  // Not entered in the permanent map, and marked so its destructor never destroys the window.
  wnd->m_temporary = true;
  CWnd* result = wnd.get();
  temporaries.emplace(hwnd, std::move(wnd));
  return result;
}

BOOL CWnd::Attach(HWND hwnd) {
  // Fails if this object is already bound, if the handle is not a live window, or if another
  // object already holds it. This keeps one handle per object and one object per handle.
  if (m_hWnd != nullptr || !IsWindow(hwnd) || FromHandlePermanent(hwnd) != nullptr) return FALSE;
  m_hWnd = hwnd;
  PermanentMap()[hwnd] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  // Cleared before anything else; an unbound object returns null and changes nothing.
  HWND hwnd = std::exchange(m_hWnd, nullptr);
  if (hwnd == nullptr) return nullptr;
  PermanentMap().erase(hwnd);
  // When the window's procedure captured this object, give the window its
  // own procedure back, or plain default processing. A window only attached
  // keeps the procedure it has.
  ::WindowProc super = std::exchange(m_superProc, ::WindowProc{});
  if (std::exchange(m_routesMessages, false)) SetWindowProcedure(hwnd, std::move(super));
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Attach runs first so the window is in the map before the new procedure routes messages. The
  // procedure it replaces is kept for DefWindowProc and for Detach to restore.
  m_superProc = SetWindowProcedure(hwnd, MakeWindowProcedure());
  m_routesMessages = true;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  return SubclassWindow(::GetDlgItem(HandleOf(parent), static_cast<int>(id)));
}

::WindowProc CWnd::MakeWindowProcedure() {
  // A window's messages are handled in the module state that was current
  // when the object took the window: a component's windows find the
  // component's resources even when the host's message loop calls them.
  AFX_MODULE_STATE* state = AfxGetModuleState();
  // Captures this, so the object must stay alive while the window can call the procedure. The
  // destructor detaches, which restores the procedure.
  return [this, state](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CModuleStateGuard guard(state);
    return Route(this, hwnd, message, wParam, lParam);
  };
}

LRESULT CWnd::Route(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window made through the object reaches it first with WM_CREATE.
  if (wnd->m_hWnd == nullptr && message != WM_NCDESTROY && wnd->Attach(hwnd)) {
    wnd->m_routesMessages = true;
  }
  if (message != WM_NCDESTROY) return wnd->WindowProc(message, wParam, lParam);
  // Order matters: the handler still sees m_hWnd during WM_NCDESTROY. The result is kept in a
  // local, and nothing touches wnd after PostNcDestroy.
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  wnd->DetachAfterDestruction();
  wnd->PostNcDestroy();  // may delete the object
  return result;
}

void CWnd::DetachAfterDestruction() {
  // Unlike Detach, no procedure is restored because the window no longer exists.
  if (m_hWnd != nullptr) PermanentMap().erase(m_hWnd);
  m_hWnd = nullptr;
  m_superProc = {};
  m_routesMessages = false;
}

BOOL CWnd::CreateEx(DWORD style, const char* text, const RECT& rect, CWnd* parent, UINT id,
                    const char* className) {
  // One window per object; a bound object cannot create another.
  if (m_hWnd != nullptr) return FALSE;
  WindowDesc desc;
  // Installed at creation so WM_CREATE and earlier messages already reach Route.
  desc.proc = MakeWindowProcedure();
  if ((style & WS_CHILD) != 0) {
    desc.parent = HandleOf(parent);
  } else {
    desc.owner = HandleOf(parent);
  }
  // Created hidden and shown afterwards. WS_CHILD | WS_VISIBLE makes a hidden child that then gets
  // SW_SHOW, so it appears only once creation has succeeded.
  desc.style = style & ~WS_VISIBLE;
  desc.id = static_cast<int>(id);
  desc.text = text != nullptr ? text : "";
  desc.rect = rect;
  desc.className = className != nullptr ? className : "";
  HWND hwnd = CreatePlatformWindow(std::move(desc));
  if (hwnd == nullptr) return FALSE;
  if ((style & WS_VISIBLE) != 0) ::ShowWindow(hwnd, SW_SHOW);
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

// ---------------------------------------------------------------------------
// Routing

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
  if (message == WM_NOTIFY) {
    LRESULT result = 0;
    if (OnNotify(wParam, lParam, &result)) return result;
  }
  // A command or notification that OnCommand or OnNotify declined goes straight to DefWindowProc
  // without a second search.
  if (message != WM_COMMAND && message != WM_NOTIFY) {
    if (const MessageMap* map = GetMessageMap()) {
      if (const MessageMapEntry* entry = map->Find(message, wParam, lParam)) {
        // The handler's return value is the message's result.
        return entry->call(*this, wParam, lParam);
      }
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return FALSE;
  // The control that sent it gets the first chance: a reflected notification
  // it handles is answered by it alone.
  if (CWnd* control = FromHandlePermanent(header->hwndFrom)) {
    // A control with no message map is skipped, and the parent's map is searched instead.
    const MessageMap* map = control->GetMessageMap();
    if (const MessageMapEntry* entry =
            map != nullptr ? map->Find(WM_REFLECT_NOTIFY, wParam, lParam) : nullptr) {
      *result = entry->call(*control, wParam, lParam);
      return TRUE;
    }
  }
  const MessageMap* map = GetMessageMap();
  // Find with WM_NOTIFY also checks the control ID against the entry's range.
  const MessageMapEntry* entry = map != nullptr ? map->Find(WM_NOTIFY, wParam, lParam) : nullptr;
  if (entry == nullptr) return FALSE;
  *result = entry->call(*this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const MessageMap* map = GetMessageMap();
  // lParam is left at 0, since WM_COMMAND entries match on wParam alone.
  const MessageMapEntry* entry = map != nullptr ? map->Find(WM_COMMAND, wParam) : nullptr;
  if (entry == nullptr) return FALSE;
  // The handler's result is dropped; WindowProc answers a handled command with 0.
  entry->call(*this, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_superProc) {
    // A copy: the procedure may end this object's attachment while it runs.
    ::WindowProc super = m_superProc;
    return super(m_hWnd, message, wParam, lParam);
  }
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

const MessageMap* CWnd::GetMessageMap() const {
  // The root of every map chain: it has no base and no entries, so Find on it alone returns null.
  static const MessageMap& map = KeepMessageMap(new MessageMap(nullptr, {}));
  return &map;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // A DDX routine reports failure by throwing a CUserException pointer. It is deleted here, and
  // the failure becomes FALSE.
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::IsDialogMessage(MSG* msg) { return ::IsDialogMessage(m_hWnd, msg); }

// ---------------------------------------------------------------------------
// Thin wrappers

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(const char* text) { ::SetWindowText(m_hWnd, text); }

void CWnd::GetWindowText(std::string& text) const { text = GetWindowTextString(m_hWnd); }

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

DWORD CWnd::GetStyle() const { return GetWindowStyle(m_hWnd); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  if (!IsWindow(m_hWnd)) return FALSE;
  const DWORD old = GetWindowStyle(m_hWnd);
  // Returns FALSE on a dead handle or when nothing changes. For example, adding WS_VISIBLE to a
  // style that already has it sets nothing and returns FALSE.
  const DWORD style = (old & ~remove) | add;
  if (style == old) return FALSE;
  SetWindowStyle(m_hWnd, style);
  return TRUE;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }

void CWnd::ClientToScreen(RECT* rect) const {
  // The RECT is mapped as two POINTs (left/top and right/bottom), which relies on its member
  // order.
  if (rect == nullptr) return;
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }

void CWnd::ScreenToClient(RECT* rect) const {
  if (rect == nullptr) return;
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  // {10, 20, 110, 70} becomes x 10, y 20, width 100, height 50.
  MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, HandleOf(insertAfter), x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternate) {
  if (m_hWnd == nullptr) return;
  HWND parent = ::GetParent(m_hWnd);
  // Preference order is alternate, then parent, then owner. With none of these, or a dead handle,
  // the window centres over the whole screen.
  HWND over = alternate != nullptr ? alternate->m_hWnd
              : parent != nullptr  ? parent
                                   : GetWindowOwner(m_hWnd);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (over != nullptr && ::IsWindow(over)) ::GetWindowRect(over, &area);
  RECT own{};
  ::GetWindowRect(m_hWnd, &own);
  const LONG width = own.right - own.left;
  const LONG height = own.bottom - own.top;
  // Over an area of 0,0,800,600, a 200×100 window goes to (300, 250).
  POINT at{area.left + (area.right - area.left - width) / 2,
           area.top + (area.bottom - area.top - height) / 2};
  if (parent == nullptr) {
    // A top-level window is clamped onto the screen: x -50 becomes 0. A window wider than the
    // screen also lands at 0, because max is applied last.
    at.x = std::max<LONG>(0, std::min<LONG>(at.x, GetSystemMetrics(SM_CXSCREEN) - width));
    at.y = std::max<LONG>(0, std::min<LONG>(at.y, GetSystemMetrics(SM_CYSCREEN) - height));
  } else {
    // A child's position is in its parent's client coordinates.
    ::ScreenToClient(parent, &at);
  }
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetOwner() const { return FromHandle(GetWindowOwner(m_hWnd)); }

CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestor(m_hWnd, GA_ROOT)); }

CWnd* CWnd::GetSafeOwner(CWnd* parent) {
  // A null parent starts from the main window, and the result is the top-level ancestor of the
  // start window.
  HWND start = parent != nullptr ? parent->m_hWnd : GetMainWindow();
  return FromHandle(GetAncestor(start, GA_ROOT));
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }

CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::SetDlgItemText(int id, const char* text) {
  ::SetWindowText(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, std::string& text) const {
  text = GetWindowTextString(::GetDlgItem(m_hWnd, id));
  // Returns the length of the text it read.
  return static_cast<int>(text.size());
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
}

void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check, 0); }

UINT CWnd::IsDlgButtonChecked(int id) const {
  return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int first, int last, int check) {
  // The range is inclusive. A check value outside first..last clears every button in it.
  for (int id = first; id <= last; ++id) {
    CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
  }
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id) {
    // Returns the first checked ID in order, or 0 when none is checked.
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  return 0;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  // The application name is held in a local so its c_str() stays valid through the call.
  const std::string appName = caption == nullptr ? AfxGetAppName() : std::string();
  return ::MessageBox(m_hWnd, text, caption != nullptr ? caption : appName.c_str(), type);
}

// Goes through FromHandle, so the result may be a temporary.
CWnd* AfxGetMainWnd() { return CWnd::FromHandle(GetMainWindow()); }
