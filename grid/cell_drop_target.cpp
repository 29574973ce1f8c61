/*
 * Implements the grid's OLE drop target. It accepts the grid's own dragged cells and shell file
 * lists, shows a stacked-thumbnail drag image that follows the pointer, and scrolls the grid near
 * its edges. OnDragEnter stores the point, resets the scroll timer and builds the image from the
 * cell indices in the data. OnDragOver moves the image and sets the drop highlight. OnDragLeave
 * and OnDrop end the image drag and forget the point, which also acts as the flag IsDraggingImage
 * reads when the grid hides the image to paint or scroll.
 */
#include "grid/cell_drop_target.h"

#include <algorithm>
#include <string>
#include <vector>

#include "grid/cell_list_ctrl.h"
#include "grid/dib.h"
#include "grid/drag_data.h"
#include "platform/clock.h"
#include "platform/gdi.h"

namespace {

// How far each further thumbnail of the drag image sits right and below the
// one before it.
constexpr int kStackOffset = 8;
// The delay before automatic scrolling begins, after the pointer enters a
// band along an edge.
constexpr DWORD kScrollDelay = 200;

// The grid behind the window the target is registered with.
CCellListCtrl* GridOf(CWnd* window) {
  // Gives null for a null window, or for one whose permanent object is not a CCellListCtrl, so
  // every caller checks the result before using the grid.
  return window != nullptr ? dynamic_cast<CCellListCtrl*>(CWnd::FromHandlePermanent(window->m_hWnd))
                           : nullptr;
}

// The locked bytes of a global block, unlocked and freed when it goes.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL block) : m_block(block) {
    // m_bytes stays null when the block is null or cannot be locked; Bytes then returns null and
    // Size returns 0.
    if (m_block != nullptr) m_bytes = static_cast<const unsigned char*>(GlobalLock(m_block));
  }
  // Unlocks only a block that was locked, but frees the block in either case, so a block handed to
  // LockedBlock must not be freed anywhere else.
  ~LockedBlock() {
    if (m_bytes != nullptr) GlobalUnlock(m_block);
    if (m_block != nullptr) GlobalFree(m_block);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  const unsigned char* Bytes() const { return m_bytes; }
  std::size_t Size() const { return m_bytes != nullptr ? GlobalSize(m_block) : 0; }

 private:
  HGLOBAL m_block;
  const unsigned char* m_bytes = nullptr;
};

int CellCount(const CCellListCtrl& grid) {
  return static_cast<int>(grid.columns * grid.rows);
}

// The indices of dragged cells offered by data, or false when there are none
// the grid can use.
bool DraggedCells(const CCellListCtrl& grid, COleDataObject* data,
                  std::vector<std::int32_t>* indices) {
  LockedBlock block(data->GetGlobalData(kCellDragFormat));
  return block.Bytes() != nullptr &&
         ReadCellIndices(block.Bytes(), block.Size(), CellCount(grid), indices);
}

}  // namespace

CCellDropTarget::CCellDropTarget() : dragImage(new CImageList) {}

CCellDropTarget::~CCellDropTarget() {
  if (dragImage != nullptr) {
    if (dragImage->GetSafeHandle() != nullptr) dragImage->DeleteImageList();
    delete dragImage;
    dragImage = nullptr;
  }
}

// The list alone is not enough, because OnDragLeave and OnDrop end the image drag but keep the
// list; the stored point is what marks a drag over the grid.
bool CCellDropTarget::IsDraggingImage() const {
  return dragImage->GetSafeHandle() != nullptr && (lastPointX != -1 || lastPointY != -1);
}

void CCellDropTarget::StorePoint(POINT point) {
  lastPointX = point.x;
  lastPointY = point.y;
}

void CCellDropTarget::ForgetPoint() {
  lastPointX = -1;
  lastPointY = -1;
}

DROPEFFECT CCellDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState,
                                        POINT point) {
  StorePoint(point);
  // A fresh drag restarts the scroll delay: with scrollTick at 0, the next OnDragScroll inside an
  // edge band waits again.
  scrollTick = 0;
  CCellListCtrl* grid = GridOf(window);
  // Only a readable list of cells gets a drag image. Any other data deletes a list left from an
  // earlier drag, so OnDragOver never moves a stale image.
  if (data->IsDataAvailable(kCellDragFormat)) {
    std::vector<std::int32_t> indices;
    if (grid != nullptr && DraggedCells(*grid, data, &indices)) {
      BuildDragImage(grid, indices.data(), static_cast<int>(indices.size()));
      if (dragImage->GetSafeHandle() != nullptr) {
        ImageList_DragEnter(window->m_hWnd, point.x, point.y);
      }
    } else if (dragImage->GetSafeHandle() != nullptr) {
      // Cells of no grid of ours: nothing to show.
      dragImage->DeleteImageList();
    }
  } else if (dragImage->GetSafeHandle() != nullptr) {
    // Files show no drag image.
    dragImage->DeleteImageList();
  }
  return COleDropTarget::OnDragEnter(window, data, keyState, point);
}

DROPEFFECT CCellDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD /*keyState*/,
                                       POINT point) {
  StorePoint(point);
  if (dragImage->GetSafeHandle() != nullptr) ImageList_DragMove(point.x, point.y);
  const bool files = data->IsDataAvailable(CF_HDROP) != FALSE;
  if (!files && !data->IsDataAvailable(kCellDragFormat)) return DROPEFFECT_NONE;
  CCellListCtrl* grid = GridOf(window);
  if (grid == nullptr) return DROPEFFECT_NONE;
  const int item = grid->HitTest(point);
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (item >= 0) effect = files ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  grid->SetDropHighlight(item);
  return effect;
}

void CCellDropTarget::OnDragLeave(CWnd* window) {
  // Ending the image drag and forgetting the point together make IsDraggingImage false; the list
  // itself is kept until the next OnDragEnter.
  if (dragImage->GetSafeHandle() != nullptr) ImageList_EndDrag();
  ForgetPoint();
  if (CCellListCtrl* grid = GridOf(window)) grid->SetDropHighlight(-1);
}

BOOL CCellDropTarget::OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT /*effect*/,
                             POINT point) {
  if (dragImage->GetSafeHandle() != nullptr) ImageList_EndDrag();
  ForgetPoint();
  CCellListCtrl* grid = GridOf(window);
  if (grid == nullptr) return FALSE;
  if (HWND parent = ::GetParent(grid->m_hWnd)) SetForegroundWindow(parent);
  const int item = grid->HitTest(point);
  if (item >= 0) {
    if (data->IsDataAvailable(kCellDragFormat)) {
      std::vector<std::int32_t> indices;
      if (DraggedCells(*grid, data, &indices)) {
        grid->MoveCells(item, indices.data(), static_cast<int>(indices.size()));
      }
    } else if (data->IsDataAvailable(CF_HDROP)) {
      std::string list;
      bool read = false;
      {
        // The inner scope frees the file-list block before InsertFiles runs; list holds its own
        // copy of the paths.
        LockedBlock block(data->GetGlobalData(CF_HDROP));
        read = block.Bytes() != nullptr && ReadFileDropList(block.Bytes(), block.Size(), &list);
      }
      if (read) grid->InsertFiles(item, list.data());
    }
  }
  if (::IsWindow(grid->m_hWnd)) grid->SetDropHighlight(-1);
  return FALSE;
}

DROPEFFECT CCellDropTarget::OnDragScroll(CWnd* window, DWORD /*keyState*/, POINT point) {
  RECT client{};
  ::GetClientRect(window->m_hWnd, &client);
  // Bands nScrollInset pixels wide along each edge scroll the grid, and -1 marks an axis that does
  // not scroll. For example, with a 400-pixel-wide client and an inset of 10, x = 395 gives 400 -
  // 395 = 5 < 10, so the grid scrolls right.
  const int inset = COleDropTarget::nScrollInset;
  int horizontal = -1;
  if (point.x < inset) {
    horizontal = static_cast<int>(SB_LINELEFT);
  } else if (client.right - point.x - client.left < inset) {
    horizontal = static_cast<int>(SB_LINERIGHT);
  }
  int vertical = -1;
  if (point.y < inset) {
    vertical = static_cast<int>(SB_LINEUP);
  } else if (client.bottom - client.top - point.y < inset) {
    vertical = static_cast<int>(SB_LINEDOWN);
  }
  const DWORD now = GetTickCount();
  // Entering a band sets the first scroll time 200 ms ahead. Outside every band the timer goes
  // back to 0, so the next entry waits again.
  if (scrollTick == 0) scrollTick = now + kScrollDelay;
  if (horizontal == -1 && vertical == -1) {
    scrollTick = 0;
    return DROPEFFECT_NONE;
  }
  // A scroll fires once now passes scrollTick by more than nScrollInterval, and scrollTick = now
  // then spaces later scrolls one interval apart. Entering at t = 1000 sets 1200; with an interval
  // of 50, the first scroll comes after t = 1250.
  if (now > scrollTick && now - scrollTick > COleDropTarget::nScrollInterval) {
    ::SendMessage(window->m_hWnd, WM_HSCROLL, static_cast<WPARAM>(horizontal), 0);
    ::SendMessage(window->m_hWnd, WM_VSCROLL, static_cast<WPARAM>(vertical), 0);
    scrollTick = now;
  }
  return DROPEFFECT_NONE;
}

void CCellDropTarget::BuildDragImage(CCellListCtrl* grid, const std::int32_t* indices, int count) {
  if (dragImage->GetSafeHandle() != nullptr) dragImage->DeleteImageList();
  // Thumbnail i sits 8i pixels in, so the image must reach the farthest corner: two 80 x 60
  // thumbnails need 88 x 68. With count 0 both sizes stay 0 and no drag begins.
  std::vector<SIZE> sizes(static_cast<std::size_t>(std::max(count, 0)));
  int width = 0;
  int height = 0;
  for (int i = 0; i < count; ++i) {
    const ImageRecord* record = grid->GetRecord(indices[i]);
    int w = 0;
    int h = 0;
    if (record != nullptr) record->GetThumbnailSize(&w, &h);
    sizes[static_cast<std::size_t>(i)] = SIZE{w, h};
    width = std::max(width, w + kStackOffset * i);
    height = std::max(height, h + kStackOffset * i);
  }

  void* bits = nullptr;
  HBITMAP colour = CreateDibSection24(width, height, &bits);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);

  if (colour != nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, colour);
    // Drawn from last to first, so the first thumbnail ends on top. Each one gets a white frame
    // that starts one pixel above and to the left of it.
    for (int i = count - 1; i >= 0; --i) {
      const SIZE size = sizes[static_cast<std::size_t>(i)];
      const int at = kStackOffset * i;
      if (const ImageRecord* record = grid->GetRecord(indices[i])) {
        record->DrawThumbnail(dc, RECT{at, at, at + size.cx, at + size.cy});
      }
      const RECT frame{at - 1, at - 1, at + size.cx, at + size.cy};
      FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
  }
  if (mask != nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, mask);
    // In the mask, white marks transparent pixels and black marks the thumbnails, so only the
    // stacked rectangles show while dragging.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, white);
    for (int i = count - 1; i >= 0; --i) {
      const SIZE size = sizes[static_cast<std::size_t>(i)];
      const int at = kStackOffset * i;
      const RECT thumbnail{at, at, at + size.cx, at + size.cy};
      FillRect(dc, &thumbnail, black);
    }
    DeleteObject(white);
    DeleteObject(black);
    SelectObject(dc, previous);
    DeleteDC(dc);
  }

  // The image list copies the bitmaps on Add, so both bitmaps are deleted afterwards, whether or
  // not Add ran.
  dragImage->Create(width, height, ILC_COLOR24 | ILC_MASK, 1, 1);
  if (colour != nullptr && mask != nullptr && dragImage->GetSafeHandle() != nullptr) {
    dragImage->Add(colour, mask);
  }
  if (colour != nullptr) DeleteObject(colour);
  if (mask != nullptr) DeleteObject(mask);
  // An 80 x 60 first thumbnail puts the pointer at (40, 30) of the image.
  if (dragImage->GetSafeHandle() != nullptr && count > 0) {
    ImageList_BeginDrag(dragImage->GetSafeHandle(), 0, sizes[0].cx / 2, sizes[0].cy / 2);
  }
}
