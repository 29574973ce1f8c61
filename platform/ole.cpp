/*
 * Implements drag and drop inside the process: drop targets register their windows in a
 * process-wide map, a data source owns one global block per clipboard format, and a DragTracker
 * carries a drag from target to target. DoDragDrop pumps messages and feeds pointer moves, key
 * changes and the release to the tracker, while ExternalDrag lets a caller drive the same tracker
 * with points of its own. The tracker asks each target for an effect, masks it by the allowed
 * effects, shows it as the cursor, and reports it, the drop and the drag's end to the installed
 * UserResponder.
 */
#include "platform/ole.h"

#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

// Maps each registered window to its target; Register adds entries and Revoke removes them.
std::map<HWND, COleDropTarget*>& Targets() {
  static std::map<HWND, COleDropTarget*> targets;
  return targets;
}

// The registered window that takes a drop at the screen point: the window
// there or its nearest parent with a target, when it and its top-level
// window are enabled.
HWND TargetWindowAt(POINT screenPoint) {
  for (HWND hwnd = WindowFromPoint(screenPoint); hwnd != nullptr; hwnd = GetParent(hwnd)) {
    if (DropTargetOf(hwnd) == nullptr) continue;
    HWND top = hwnd;
    while (GetParent(top) != nullptr) top = GetParent(top);
    // A disabled target, or one whose top-level window is disabled (as MessageBox does to an
    // owner), ends the search: no outer parent is tried.
    if (!IsWindowEnabled(hwnd) || !IsWindowEnabled(top)) return nullptr;
    return hwnd;
  }
  return nullptr;
}

DWORD KeyStateNow() {
  DWORD keys = 0;
  // A negative GetAsyncKeyState has the high bit set, meaning the key is down.
  if (GetAsyncKeyState(static_cast<int>(VK_LBUTTON)) < 0) keys |= MK_LBUTTON;
  if (GetAsyncKeyState(static_cast<int>(VK_RBUTTON)) < 0) keys |= MK_RBUTTON;
  if (GetAsyncKeyState(static_cast<int>(VK_SHIFT)) < 0) keys |= MK_SHIFT;
  if (GetAsyncKeyState(static_cast<int>(VK_CONTROL)) < 0) keys |= MK_CONTROL;
  return keys;
}

POINT CursorNow() {
  POINT point{};
  GetCursorPos(&point);
  return point;
}

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// ---------------------------------------------------------------------------
// The file list

HGLOBAL MakeFileDropBlock(const std::vector<std::string>& paths, bool wide) {
  std::vector<unsigned char> names;
  for (const std::string& path : paths) {
    if (!wide) {
      names.insert(names.end(), path.begin(), path.end());
      names.push_back(0);
      continue;
    }
    // UTF-8 to UTF-16LE; a byte that starts no valid sequence stands for
    // itself, as in the code page the names came from.
    const auto* p = reinterpret_cast<const unsigned char*>(path.data());
    const auto* end = p + path.size();
    auto unit = [&names](unsigned value) {
      names.push_back(static_cast<unsigned char>(value & 0xFF));
      names.push_back(static_cast<unsigned char>(value >> 8));
    };
    while (p < end) {
      unsigned c = *p;
      // The lead byte decides the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is
      // 4, anything else is 0 and falls through to be copied as one unit.
      int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      if (length > 1 && end - p >= length) {
        // Masks off the length marker: for é, bytes C3 A9, length 2 keeps 0xC3 & 0x1F = 0x03, then
        // (0x03 << 6) | 0x29 gives 0xE9.
        unsigned code = c & (0x7Fu >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
          valid = valid && (p[k] & 0xC0) == 0x80;
          code = (code << 6) | (p[k] & 0x3Fu);
        }
        if (valid && code <= 0x10FFFF) {
          // Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
          // giving 0xD83D then 0xDE00.
          if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 | (code >> 10));
            unit(0xDC00 | (code & 0x3FF));
          } else {
            unit(code);
          }
          p += length;
          continue;
        }
      }
      // An ASCII byte, or one that starts no valid sequence (including one cut short at the end),
      // goes out as a single 16-bit unit of its own value.
      unit(c);
      ++p;
    }
    unit(0);
  }
  // Each name ends with its own zero; this extra zero, one byte narrow or two bytes wide, ends the
  // list, so an empty list is just the terminator.
  names.push_back(0);
  if (wide) names.push_back(0);

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DROPFILES) + names.size());
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  DROPFILES head{};
  // The names follow the header directly; the other DROPFILES fields stay zero.
  head.pFiles = sizeof(DROPFILES);
  head.fWide = wide ? TRUE : FALSE;
  std::memcpy(bytes, &head, sizeof head);
  std::memcpy(bytes + sizeof head, names.data(), names.size());
  GlobalUnlock(block);
  return block;
}

// ---------------------------------------------------------------------------
// Data source and data object

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block) {
  // The source owns each cached block: a new block for a format frees the one it replaces, unless
  // it is the same block.
  HGLOBAL& slot = m_blocks[format];
  if (slot != nullptr && slot != block) GlobalFree(slot);
  slot = block;
}

void COleDataSource::Empty() {
  for (auto& [format, block] : m_blocks) GlobalFree(block);
  m_blocks.clear();
}

// Returns the source's own block, still owned by the source; COleDataObject::GetGlobalData hands
// out copies instead.
HGLOBAL COleDataSource::Block(CLIPFORMAT format) const {
  auto it = m_blocks.find(format);
  return it == m_blocks.end() ? nullptr : it->second;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
  return m_source != nullptr && m_source->Block(format) != nullptr ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
  if (m_source == nullptr) return nullptr;
  HGLOBAL original = m_source->Block(format);
  if (original == nullptr) return nullptr;
  const std::size_t size = GlobalSize(original);
  // The copy belongs to the caller, so a target can keep or free it without touching the source's
  // block.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy == nullptr) return nullptr;
  const void* from = GlobalLock(original);
  void* to = GlobalLock(copy);
  if (from == nullptr || to == nullptr) {
    if (from != nullptr) GlobalUnlock(original);
    if (to != nullptr) GlobalUnlock(copy);
    GlobalFree(copy);
    return nullptr;
  }
  if (size > 0) std::memcpy(to, from, size);
  GlobalUnlock(original);
  GlobalUnlock(copy);
  return copy;
}

// ---------------------------------------------------------------------------
// Drop targets

int COleDropTarget::nScrollInset = 11;
UINT COleDropTarget::nScrollInterval = 50;

COleDropTarget* DropTargetOf(HWND window) {
  // A dead handle has no target even while its map entry is still there.
  if (window == nullptr || !IsWindow(window)) return nullptr;
  auto it = Targets().find(window);
  return it == Targets().end() ? nullptr : it->second;
}

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* window) {
  // Fails for a null or dead window and for a target already registered to some window.
  if (window == nullptr || !IsWindow(window->m_hWnd) || m_hWnd != nullptr) return FALSE;
  auto& targets = Targets();
  auto it = targets.find(window->m_hWnd);
  // A registration left behind by a window that has gone (handles are never
  // reused, so this only tidies up).
  if (it != targets.end()) return FALSE;
  // Reached only when the window had no target, so each window keeps the first target registered
  // to it until that one revokes.
  targets[window->m_hWnd] = this;
  m_hWnd = window->m_hWnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (m_hWnd == nullptr) return;
  auto& targets = Targets();
  auto it = targets.find(m_hWnd);
  // Erases the entry only while it still points to this target, then forgets the window either
  // way.
  if (it != targets.end() && it->second == this) targets.erase(it);
  m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, POINT) {
  return DROPEFFECT_NONE;
}
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, POINT) {
  return DROPEFFECT_NONE;
}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, POINT) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, POINT) {
  // The all-ones value means OnDropEx was not handled; DragTracker::Release then falls back to
  // OnDrop.
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, POINT) { return DROPEFFECT_NONE; }

// ---------------------------------------------------------------------------
// The drag as the targets see it

class DragTracker {
 public:
  DragTracker(const COleDataSource& data, DROPEFFECT allowed)
      : m_data(&data), m_allowed(allowed), m_cursorBefore(GetCursor()) {
    // The tick observer makes each clock tick re-ask the current target while the pointer rests;
    // the destructor removes it first, so Poll never runs on a destroyed tracker.
    m_tickObserver = AddTickObserver([this] { Poll(); });
  }
  ~DragTracker() {
    RemoveTickObserver(m_tickObserver);
    Leave();
    // The cursor is restored only when Show changed it.
    if (m_cursorShown != nullptr) SetCursor(m_cursorBefore);
  }
  DragTracker(const DragTracker&) = delete;
  DragTracker& operator=(const DragTracker&) = delete;

  DROPEFFECT Move(POINT screenPoint, DWORD keys) {
    m_point = screenPoint;
    m_hasPoint = true;
    m_keys = keys;
    HWND window = TargetWindowAt(screenPoint);
    if (window != m_window) {
      Leave();
      m_window = window;
      // As the system's drag loop does, the target entered is asked over
      // at once: the effect shown comes from that.
      if (m_window != nullptr) {
        // Entering is asked without showing, so only the OnDragOver answer that follows reaches
        // the cursor and the responder; if Ask found the target gone, it has already shown no
        // effect.
        Ask(true, false);
        if (m_window != nullptr) return Ask(false);
        return DROPEFFECT_NONE;
      }
    } else if (m_window != nullptr) {
      return Ask(false);
    }
    Show(nullptr, DROPEFFECT_NONE);
    return DROPEFFECT_NONE;
  }

  DROPEFFECT Release(POINT screenPoint, DWORD keys) {
    // Move runs again when the release point differs from the last move or no target is current,
    // so the drop goes to the target under the release point with a fresh effect.
    if (!m_hasPoint || !SamePoint(screenPoint, m_point) || m_window == nullptr) Move(screenPoint, keys);
    HWND window = m_window;
    COleDropTarget* target = DropTargetOf(window);
    // A drop needs a live target whose last effect was not NONE; otherwise Leave and Ended report
    // that nothing was dropped.
    if (target == nullptr || m_effect == DROPEFFECT_NONE) {
      Leave();
      Ended(nullptr, DROPEFFECT_NONE);
      return DROPEFFECT_NONE;
    }
    // Clearing m_window first keeps a later Leave, in Cancel or the destructor, from sending
    // OnDragLeave to the target that took the drop.
    m_window = nullptr;
    const POINT client = ClientPoint(window);
    COleDataObject data(m_data);
    const DROPEFFECT shown = m_effect;
    DROPEFFECT effect = target->OnDropEx(CWnd::FromHandle(window), &data, shown, m_allowed, client);
    if (effect == static_cast<DROPEFFECT>(-1)) {
      effect = target->OnDrop(CWnd::FromHandle(window), &data, shown, client) ? shown
                                                                               : DROPEFFECT_NONE;
    }
    m_effect = DROPEFFECT_NONE;
    // The result is masked by the allowed effects: a target returning COPY | MOVE when only COPY
    // is allowed yields COPY.
    Ended(window, effect & m_allowed);
    return effect & m_allowed;
  }

  // Esc, or a drag that nobody goes on with.
  void Cancel() {
    Leave();
    Ended(nullptr, DROPEFFECT_NONE);
  }

  void Leave() {
    // Exchanging the window out makes OnDragLeave go at most once per entered target, however
    // often Leave runs.
    HWND window = std::exchange(m_window, nullptr);
    m_effect = DROPEFFECT_NONE;
    if (COleDropTarget* target = DropTargetOf(window)) target->OnDragLeave(CWnd::FromHandle(window));
  }

  // The clock moved on with the pointer at rest: the target is asked again.
  void Poll() {
    if (m_window != nullptr && m_hasPoint) Ask(false);
  }

  DWORD Keys() const { return m_keys; }
  POINT Point() const { return m_point; }
  bool HasPoint() const { return m_hasPoint; }

 private:
  POINT ClientPoint(HWND window) const {
    POINT client = m_point;
    ScreenToClient(window, &client);
    return client;
  }

  DROPEFFECT Ask(bool entering, bool show = true) {
    HWND window = m_window;
    COleDropTarget* target = DropTargetOf(window);
    if (target == nullptr) {
      m_window = nullptr;
      Show(nullptr, DROPEFFECT_NONE);
      return DROPEFFECT_NONE;
    }
    const POINT client = ClientPoint(window);
    CWnd* wnd = CWnd::FromHandle(window);
    COleDataObject data(m_data);
    // OnDragScroll is asked first; when its effect has the scroll bit, the target is not asked to
    // enter or move over, nor is a window that no longer exists.
    DROPEFFECT effect = target->OnDragScroll(wnd, m_keys, client);
    if ((effect & DROPEFFECT_SCROLL) == 0 && IsWindow(window)) {
      effect = entering ? target->OnDragEnter(wnd, &data, m_keys, client)
                        : target->OnDragOver(wnd, &data, m_keys, client);
    }
    // Release uses this stored effect to decide whether a drop happens at all.
    m_effect = effect & m_allowed;
    if (show) Show(window, m_effect);
    return m_effect;
  }

  void Ended(HWND window, DROPEFFECT effect) {
    if (UserResponder* responder = GetUserResponder()) {
      responder->DragEnded(window, m_point, effect);
    }
  }

  void Show(HWND window, DROPEFFECT effect) {
    // The pointer tells whether a drop would be taken here.
    HCURSOR cursor = LoadCursor(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW);
    // SetCursor is called only on a change, but the responder below hears every call.
    if (cursor != m_cursorShown) {
      SetCursor(cursor);
      m_cursorShown = cursor;
    }
    if (UserResponder* responder = GetUserResponder()) {
      responder->DropEffectShown(window, m_point, effect);
    }
  }

  const COleDataSource* m_data;
  DROPEFFECT m_allowed;
  HWND m_window = nullptr;
  DROPEFFECT m_effect = DROPEFFECT_NONE;
  POINT m_point{};
  bool m_hasPoint = false;
  DWORD m_keys = 0;
  int m_tickObserver = 0;
  HCURSOR m_cursorBefore = nullptr;  // given back when the drag ends
  HCURSOR m_cursorShown = nullptr;
};

// ---------------------------------------------------------------------------
// The drag loop

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed, const RECT*, void*) {
  // The drag takes the mouse: whoever held the capture for the press loses
  // it, and the release comes here.
  ReleaseCapture();
  DragTracker tracker(*this, allowed);
  // The first Move comes before any message, so the target under the pointer at the start is
  // entered at once.
  tracker.Move(CursorNow(), KeyStateNow());
  for (;;) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      UserResponder* responder = GetUserResponder();
      // With the queue empty, a responder reporting activity keeps the drag going; with none, or
      // when it returns false, the drag is cancelled as Esc would cancel it.
      if (responder != nullptr && responder->DragIdle()) continue;
      tracker.Cancel();
      return DROPEFFECT_NONE;
    }
    switch (msg.message) {
      case WM_MOUSEMOVE:
        tracker.Move(CursorNow(), KeyStateNow());
        break;
      case WM_LBUTTONUP:
        // The left button is already up, so its bit is cleared from the key state the target sees.
        return tracker.Release(CursorNow(), KeyStateNow() & ~static_cast<DWORD>(MK_LBUTTON));
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (msg.wParam == VK_ESCAPE) {
          tracker.Cancel();
          return DROPEFFECT_NONE;
        }
        // A modifier pressed or released may change the effect.
        if (tracker.HasPoint()) tracker.Move(tracker.Point(), KeyStateNow());
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (tracker.HasPoint()) tracker.Move(tracker.Point(), KeyStateNow());
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_CHAR:
        break;  // the drag has the mouse and the keyboard
      case WM_QUIT:
        // For the loop outside, which ends the program.
        PostQuitMessage(static_cast<int>(msg.wParam));
        tracker.Cancel();
        return DROPEFFECT_NONE;
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Drags from outside

ExternalDrag::ExternalDrag(const COleDataSource& data, DROPEFFECT allowed)
    : m_tracker(std::make_unique<DragTracker>(data, allowed)) {}

ExternalDrag::~ExternalDrag() = default;

// ExternalDrag owns its tracker, so these calls go through the same enter, over, leave and drop
// steps as the drag loop, using the caller's point and key state.
DROPEFFECT ExternalDrag::MoveTo(POINT screenPoint, DWORD keyState) {
  return m_tracker->Move(screenPoint, keyState);
}

DROPEFFECT ExternalDrag::Drop(POINT screenPoint, DWORD keyState) {
  return m_tracker->Release(screenPoint, keyState);
}

// Cancelling sends OnDragLeave to the current target and DragEnded with no effect to the
// responder.
void ExternalDrag::Leave() { m_tracker->Cancel(); }
