// Dragging cells within the grid: the start of the drag, the move of the
// images it carries, and keeping the drag image out of the way while the
// control paints or scrolls.
#include <cstring>
#include <memory>
#include <vector>

#include "grid/cell_list_ctrl.h"
#include "grid/drag_data.h"
#include "resources/resource_ids.h"

void CCellListCtrl::OnBeginDrag(NMHDR* /*header*/, LRESULT* result) {
  *result = 0;
  const int count = GetItemCount();
  bool anyImage = false;
  for (int item = 0; item < count && !anyImage; ++item) {
    const ImageRecord* record = GetRecord(item);
    anyImage = GetItemState(item, LVIS_SELECTED) != 0 && record != nullptr && record->HasImage();
  }
  if (!anyImage) return;

  // 4 bytes for each selected cell and one more, all -1 to begin with; the
  // occupied cells' indices fill it from the front and the empty ones lose
  // their selection, so the tail keeps one -1 or more.
  const std::size_t selected = GetSelectedCount();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4 * selected + 4);
  if (block == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return;
  }
  std::memset(bytes, 0xFF, 4 * selected + 4);
  std::size_t written = 0;
  for (int item = 0; item < count; ++item) {
    if (GetItemState(item, LVIS_SELECTED) == 0) continue;
    const ImageRecord* record = GetRecord(item);
    if (record != nullptr && record->HasImage() && written < selected) {
      const auto value = static_cast<std::uint32_t>(item);
      for (int b = 0; b < 4; ++b) bytes[4 * written + b] = static_cast<unsigned char>(value >> (8 * b));
      ++written;
    } else {
      SetItemState(item, 0, LVIS_SELECTED);
    }
  }
  GlobalUnlock(block);
  dragSource.CacheGlobalData(kCellDragFormat, block);
  dragSource.DoDragDrop(DROPEFFECT_MOVE);
  dragSource.Empty();
}

void CCellListCtrl::MoveCells(int target, const std::int32_t* indices, int count) {
  const int cells = static_cast<int>(columns * rows);
  // Indices that name no cell of this grid come from elsewhere: nothing of
  // such a list is touched.
  if (target < 0 || target >= cells || count < 0 || count > cells) return;
  for (int k = 0; k < count; ++k) {
    if (indices[k] < 0 || indices[k] >= cells) return;
  }
  std::vector<bool> occupied(static_cast<std::size_t>(cells), false);
  for (int item = 0; item < cells; ++item) {
    const ImageRecord* record = GetRecord(item);
    occupied[static_cast<std::size_t>(item)] = record != nullptr && record->HasImage();
  }
  for (int k = 0; k < count; ++k) occupied[static_cast<std::size_t>(indices[k])] = false;

  const int start = cells <= count + target ? cells - count : target;
  for (int k = 0; k < count; ++k) {
    if (occupied[static_cast<std::size_t>(start + k)]) {
      PostGridMessage(IDS_ONLY_EMPTY_CELLS);
      return;
    }
  }

  std::vector<std::unique_ptr<ImageRecord>> moving;
  for (int k = 0; k < count; ++k) {
    moving.push_back(std::make_unique<ImageRecord>());
    ImageRecord* record = GetRecord(indices[k]);
    if (record != nullptr) {
      moving.back()->Assign(*record);
      record->Clear();
    }
    SetItemState(indices[k], 0, LVIS_SELECTED);
  }
  for (int k = 0; k < count; ++k) {
    if (ImageRecord* record = GetRecord(start + k)) record->Assign(*moving[static_cast<std::size_t>(k)]);
    SetItemState(start + k, LVIS_SELECTED, LVIS_SELECTED);
    RedrawItems(start + k, start + k);
  }
  // The temporaries go without freeing: their contents belong to the
  // target cells now.
  for (auto& record : moving) record->Clear();
}

// ---------------------------------------------------------------------------
// Painting and scrolling under the drag image

LRESULT CCellListCtrl::DefaultUnderDragImage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!dropTarget.IsDraggingImage()) return DefWindowProc(message, wParam, lParam);
  ImageList_DragLeave(m_hWnd);
  const LRESULT result = DefWindowProc(message, wParam, lParam);
  ImageList_DragEnter(m_hWnd, dropTarget.lastPointX, dropTarget.lastPointY);
  return result;
}

LRESULT CCellListCtrl::OnPaint(WPARAM wParam, LPARAM lParam) {
  return DefaultUnderDragImage(WM_PAINT, wParam, lParam);
}

LRESULT CCellListCtrl::OnHScroll(WPARAM wParam, LPARAM lParam) {
  return DefaultUnderDragImage(WM_HSCROLL, wParam, lParam);
}

LRESULT CCellListCtrl::OnVScroll(WPARAM wParam, LPARAM lParam) {
  return DefaultUnderDragImage(WM_VSCROLL, wParam, lParam);
}
