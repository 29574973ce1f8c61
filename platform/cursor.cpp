#include "platform/cursor.h"

namespace {

// Stock cursors are handles with fixed values that no window handle takes.
HCURSOR StockCursor(std::uintptr_t id) { return reinterpret_cast<HCURSOR>(id); }

// Stock icons are handles with fixed values too, in a range of their own
// (0xFE00 and up) so that no icon handle equals a cursor handle.
constexpr std::uintptr_t kFirstStockIcon = 32512;
constexpr std::uintptr_t kLastStockIcon = 32516;
constexpr std::uintptr_t kStockIconBase = 0xFE00;

struct CursorState {
  HCURSOR current = StockCursor(32512);
  std::vector<HCURSOR> history;
};

CursorState& State() {
  static CursorState state;
  return state;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  if (name != IDC_ARROW && name != IDC_WAIT) return nullptr;
  return StockCursor(id);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr || !IS_INTRESOURCE(name)) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  if (id < kFirstStockIcon || id > kLastStockIcon) return nullptr;
  return reinterpret_cast<HICON>(kStockIconBase + (id - kFirstStockIcon));
}

UINT StockIconId(HICON icon) {
  const auto value = reinterpret_cast<std::uintptr_t>(icon);
  if (value < kStockIconBase || value > kStockIconBase + (kLastStockIcon - kFirstStockIcon)) {
    return 0;
  }
  return static_cast<UINT>(kFirstStockIcon + (value - kStockIconBase));
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& state = State();
  HCURSOR previous = state.current;
  state.current = cursor;
  state.history.push_back(cursor);
  return previous;
}

HCURSOR GetCursor() { return State().current; }

const std::vector<HCURSOR>& CursorHistory() { return State().history; }

void ClearCursorHistory() { State().history.clear(); }
