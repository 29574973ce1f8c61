#include "platform/cursor.h"

namespace {

// Stock cursors are handles with fixed values that no window handle takes.
HCURSOR StockCursor(std::uintptr_t id) { return reinterpret_cast<HCURSOR>(id); }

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
