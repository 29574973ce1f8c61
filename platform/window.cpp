#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

struct WindowEntry {
  WindowProc proc;
  HWND parent = nullptr;
  HWND owner = nullptr;
  DWORD style = 0;
  int id = 0;
  std::string text;
  RECT rect;
  bool destroying = false;
};

// All state of the user-interface thread. Handles count up from 1 and are
// never reused; an ordered map keeps creation order for destruction walks.
struct ThreadState {
  std::map<std::uintptr_t, WindowEntry> windows;
  std::uintptr_t nextHandle = 1;
  std::deque<MSG> queue;
  MessageSource source;
};

ThreadState& State() {
  static ThreadState state;
  return state;
}

std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

WindowEntry* Find(HWND hwnd) {
  auto& windows = State().windows;
  auto it = windows.find(Key(hwnd));
  return it == windows.end() ? nullptr : &it->second;
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd != nullptr && msg.hwnd != hwnd) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// Removes queued messages whose window has gone, so that nobody sees them.
void DropMessagesForDeadWindows() {
  auto& queue = State().queue;
  std::erase_if(queue, [](const MSG& msg) {
    return msg.hwnd != nullptr && Find(msg.hwnd) == nullptr;
  });
}

}  // namespace

HWND CreatePlatformWindow(WindowDesc desc) {
  ThreadState& state = State();
  if (desc.parent != nullptr && Find(desc.parent) == nullptr) return nullptr;
  if (desc.owner != nullptr && Find(desc.owner) == nullptr) return nullptr;

  HWND hwnd = reinterpret_cast<HWND>(state.nextHandle++);
  WindowEntry entry;
  entry.proc = std::move(desc.proc);
  entry.parent = desc.parent;
  entry.owner = desc.owner;
  entry.style = desc.style;
  entry.id = desc.id;
  entry.text = std::move(desc.text);
  entry.rect = desc.rect;
  state.windows.emplace(Key(hwnd), std::move(entry));

  if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL IsWindow(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry != nullptr && !entry->destroying;
}

BOOL DestroyWindow(HWND hwnd) {
  WindowEntry* entry = Find(hwnd);
  if (entry == nullptr || entry->destroying) return FALSE;
  entry->destroying = true;

  SendMessage(hwnd, WM_DESTROY, 0, 0);

  // Owned and child windows go with their owner or parent. Collect first:
  // destroying them changes the registry.
  std::vector<HWND> dependants;
  for (const auto& [key, other] : State().windows) {
    if (other.parent == hwnd || other.owner == hwnd) {
      dependants.push_back(reinterpret_cast<HWND>(key));
    }
  }
  for (HWND dependant : dependants) DestroyWindow(dependant);

  // WM_NCDESTROY is the last message a window sees; the procedure is moved out
  // so that it may safely delete the object it belongs to.
  if (WindowEntry* last = Find(hwnd)) {
    WindowProc proc = std::move(last->proc);
    State().windows.erase(Key(hwnd));
    if (proc) proc(hwnd, WM_NCDESTROY, 0, 0);
  }
  DropMessagesForDeadWindows();
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowEntry* entry = Find(hwnd);
  if (entry == nullptr || !entry->proc) return 0;
  // Copy the procedure: it may destroy its own window while it runs.
  WindowProc proc = entry->proc;
  return proc(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != nullptr && !IsWindow(hwnd)) return FALSE;
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  State().queue.push_back(msg);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  DropMessagesForDeadWindows();
  auto& queue = State().queue;
  auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& queued) {
    return Matches(queued, hwnd, filterMin, filterMax);
  });
  if (it == queue.end()) return FALSE;
  if (msg != nullptr) *msg = *it;
  if ((removeFlags & PM_REMOVE) != 0) queue.erase(it);
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG taken;
  while (!PeekMessage(&taken, hwnd, filterMin, filterMax, PM_REMOVE)) {
    MessageSource& source = State().source;
    if (!source || !source()) return -1;
  }
  if (msg != nullptr) *msg = taken;
  return taken.message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  const WPARAM key = msg->wParam;
  const bool types = key == VK_BACK || key == VK_TAB || key == VK_RETURN ||
                     key == VK_ESCAPE || key == VK_SPACE ||
                     (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
  if (!types) return FALSE;
  // Letters arrive as their key codes; without a keyboard state they type
  // lower case.
  WPARAM ch = (key >= 'A' && key <= 'Z') ? key - 'A' + 'a' : key;
  return PostMessage(msg->hwnd, WM_CHAR, ch, msg->lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void SetMessageSource(MessageSource source) { State().source = std::move(source); }

HWND GetParent(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? nullptr : entry->parent;
}

HWND GetWindowOwner(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? nullptr : entry->owner;
}

int GetDlgCtrlID(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? 0 : entry->id;
}

DWORD GetWindowStyle(HWND hwnd) {
  const WindowEntry* entry = Find(hwnd);
  return entry == nullptr ? 0 : entry->style;
}

int PendingMessageCount() {
  DropMessagesForDeadWindows();
  return static_cast<int>(State().queue.size());
}
