// Drag and drop in a session: cells dragged by the person with the mouse,
// held over cells while the script looks, and files from the desktop.
#include <cmath>

#include "apps/session.h"
#include "platform/input.h"
#include "platform/listview.h"
#include "platform/ole.h"
#include "resources/resource_ids.h"

namespace {

// A person moves the pointer a little first, which starts the drag, then
// on in a few steps.
constexpr int kFirstMove = 10;
// PostMovesTo splits each move into this many posted moves, after a first move of kFirstMove
// pixels right and down: a drag pressed at (100,100) first moves to (110,110).
constexpr int kSteps = 4;

// Integer halves that truncate: a rect from left 10 to right 31 gives x 20.
POINT Centre(const RECT& rect) {
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

UINT ItemState(HWND grid, int item, UINT mask) {
  return static_cast<UINT>(SendMessage(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
}

}  // namespace

// The start point itself is not posted, and the last move lands exactly on to. For example, x from
// 110 to 200 posts 132, 155, 177 and 200, because each step is (to - from) * step / kSteps with
// truncating division.
void ComponentSession::PostMovesTo(POINT from, POINT to) {
  for (int step = 1; step <= kSteps; ++step) {
    PostMouseMove(POINT{from.x + (to.x - from.x) * step / kSteps,
                        from.y + (to.y - from.y) * step / kSteps});
  }
}

// LVM_HITTEST takes client coordinates, so the screen point is converted to the grid's client area
// first. The result is -1 when no item is hit, and also when the dialog has no grid.
int ComponentSession::CellAt(POINT screenPoint) const {
  HWND grid = GetDlgItem(Dialog(), IDC_CELL_GRID);
  if (grid == nullptr) return -1;
  LVHITTESTINFO info{};
  info.pt = screenPoint;
  ScreenToClient(grid, &info.pt);
  return static_cast<int>(SendMessage(grid, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

// -2 is a value CellAt never returns, so the first DropEffectShown of each drag always reaches the
// listener, even for cell -1 with effect 0.
void ComponentSession::StartDragReport() {
  m_shownCell = -2;
  m_shownEffect = 0;
}

// An effect shown over any window other than the dialog's grid counts as cell -1. m_lastEffect
// follows every call, but the listener hears only when the cell or the effect changes.
void ComponentSession::DropEffectShown(HWND window, POINT screenPoint, DWORD effect) {
  const int cell = window != nullptr && window == GetDlgItem(Dialog(), IDC_CELL_GRID)
                       ? CellAt(screenPoint)
                       : -1;
  m_lastEffect = effect;
  if (cell == m_shownCell && effect == m_shownEffect) return;
  m_shownCell = cell;
  m_shownEffect = effect;
  m_listener->DragEffectShown(cell, effect);
}

// m_lastEffect is kept as it was when the drag ended over no window. The report is reset so that
// the next drag tells its first effect.
void ComponentSession::DragEnded(HWND window, POINT /*screenPoint*/, DWORD effect) {
  m_dragHeld = false;
  if (window != nullptr) m_lastEffect = effect;
  StartDragReport();
}

// This runs while the drag loop waits. m_dragStarted lets DragHover see after its Pump that a drag
// began. With no waiter set, false lets the drag go.
bool ComponentSession::DragIdle() {
  m_dragHeld = true;
  m_dragStarted = true;
  return m_dragWaiter ? m_dragWaiter() : false;
}

bool ComponentSession::DragCells(int from, int to, std::string* error) {
  if (!RequireDialog(error)) return false;
  // Each new drag is refused while one is held; it must be released with DragLeave first.
  if (m_dragHeld) {
    *error = "a drag is held: let it go with drag-leave first";
    return false;
  }
  RECT fromRect;
  RECT toRect;
  if (!CellRect(from, &fromRect) || !CellRect(to, &toRect)) {
    *error = "the grid has no cell " + std::to_string(CellRect(from, &fromRect) ? to : from);
    return false;
  }
  HWND grid = GetDlgItem(Dialog(), IDC_CELL_GRID);
  if (ItemState(grid, from, LVIS_SELECTED) == 0) {
    *error = "cell " + std::to_string(from) + " is not selected: a drag takes the selection";
    return false;
  }
  const POINT start = Centre(fromRect);
  const POINT first{start.x + kFirstMove, start.y + kFirstMove};
  // Only the press's result is checked; when it is refused, nothing else has been posted yet.
  if (PostMouseButton(MouseButton::kLeft, true, start) == FALSE) {
    *error = "the grid takes no input now";
    return false;
  }
  StartDragReport();
  PostMouseMove(first);
  PostMovesTo(first, Centre(toRect));
  // The whole drag, from press to release, is posted before Pump, so it runs within that one Pump.
  PostMouseButton(MouseButton::kLeft, false, Centre(toRect));
  Pump();
  return true;
}

bool ComponentSession::DragHover(int cell, std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT target;
  if (!CellRect(cell, &target)) {
    *error = "the grid has no cell " + std::to_string(cell);
    return false;
  }
  if (m_dragHeld) {
    // The drag loop takes these moves when the waiter returns.
    PostMovesTo(m_pointer, Centre(target));
    // The moves end here, so the next hover or DragLeave moves on from this point.
    m_pointer = Centre(target);
    return true;
  }
  HWND grid = GetDlgItem(Dialog(), IDC_CELL_GRID);
  // The focused cell is pressed when it is also selected; otherwise the first selected cell is.
  int pressed = static_cast<int>(SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                             LVNI_FOCUSED));
  if (pressed < 0 || ItemState(grid, pressed, LVIS_SELECTED) == 0) {
    pressed = static_cast<int>(
        SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  RECT from;
  if (pressed < 0 || !CellRect(pressed, &from)) {
    *error = "no cell is selected: a drag takes the selection";
    return false;
  }
  const POINT start = Centre(from);
  if (PostMouseButton(MouseButton::kLeft, true, start) == FALSE) {
    *error = "the grid takes no input now";
    return false;
  }
  StartDragReport();
  const POINT first{start.x + kFirstMove, start.y + kFirstMove};
  PostMouseMove(first);
  PostMovesTo(first, Centre(target));
  m_pointer = Centre(target);
  // This is cleared before Pump, so only a DragIdle during this Pump counts as the drag having
  // begun.
  m_dragStarted = false;
  Pump();
  if (!m_dragStarted) {
    // No drag began (no selected cell holds an image): the person lets go.
    PostMouseButton(MouseButton::kLeft, false, m_pointer);
    Pump();
  }
  return true;
}

// No Pump is run here. Like the held branch of DragHover, the moves and the release are left for
// the drag loop to take once the waiter returns.
bool ComponentSession::DragLeave(std::string* error) {
  if (!m_dragHeld) {
    *error = "no drag is held";
    return false;
  }
  RECT window;
  GetWindowRect(Dialog(), &window);
  // 40 pixels left of the dialog's window and 10 below its top, outside the dialog.
  const POINT away{window.left - 40, window.top + 10};
  PostMovesTo(m_pointer, away);
  PostMouseButton(MouseButton::kLeft, false, away);
  m_pointer = away;
  return true;
}

bool ComponentSession::DropFiles(int cell, bool wide, const std::vector<std::string>& paths,
                                 std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT target;
  if (!CellRect(cell, &target)) {
    *error = "the grid has no cell " + std::to_string(cell);
    return false;
  }
  HGLOBAL block = MakeFileDropBlock(paths, wide);
  if (block == nullptr) {
    *error = "out of memory for the file list";
    return false;
  }
  COleDataSource data;
  data.CacheGlobalData(CF_HDROP, block);
  StartDragReport();
  // The external drag enters at the cell's centre and drops there. Pump then handles whatever the
  // drop left in the queue.
  ExternalDrag drag(data, DROPEFFECT_COPY);
  drag.MoveTo(Centre(target));
  drag.Drop(Centre(target));
  Pump();
  return true;
}

bool ComponentSession::HoverFiles(int cell, const std::vector<std::string>& paths,
                                  std::string* error) {
  if (!RequireDialog(error)) return false;
  RECT target;
  if (!CellRect(cell, &target)) {
    *error = "the grid has no cell " + std::to_string(cell);
    return false;
  }
  COleDataSource data;
  data.CacheGlobalData(CF_HDROP, MakeFileDropBlock(paths, false));
  StartDragReport();
  ExternalDrag drag(data, DROPEFFECT_COPY);
  // The drag moves onto the cell and leaves without a drop, so only the effect shown over the cell
  // is reported.
  drag.MoveTo(Centre(target));
  drag.Leave();
  Pump();
  return true;
}
