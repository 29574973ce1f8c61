// The grid's drop target: files from the shell and the grid's own cells
// dropped on a cell, the drag image of dragged cells that follows the
// pointer, and automatic scrolling near the grid's edges.
//
// Dragged cells travel as kCellDragFormat data (grid/drag_data.h); files as
// the shell's CF_HDROP list. Over a cell the effect is COPY for files and
// MOVE for cells, elsewhere NONE, and the cell under the pointer shows the
// drop highlight. A drop of files inserts them from the cell (InsertFiles);
// a drop of cells moves their images there (CCellListCtrl::MoveCells).
#pragma once

#include <cstdint>

#include "platform/image_list.h"
#include "platform/ole.h"

class CCellListCtrl;

class CCellDropTarget : public COleDropTarget {
 public:
  // Makes the drag image list object, without a list.
  CCellDropTarget();
  // Destroys the drag image list.
  ~CCellDropTarget() override;

  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, POINT point) override;
  BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, POINT point) override;
  void OnDragLeave(CWnd* window) override;
  DROPEFFECT OnDragScroll(CWnd* window, DWORD keyState, POINT point) override;

  // A drag image list exists and a drag is over the grid.
  bool IsDraggingImage() const;

  // Makes the drag image of the listed cells' thumbnails, stacked 8 pixels
  // apart with the first on top, and begins dragging it with the hot spot at
  // the first thumbnail's centre.
  void BuildDragImage(CCellListCtrl* grid, const std::int32_t* indices, int count);

  // Fields, in the order the target keeps them.
  std::uint32_t scrollTick = 0;  // when the next scroll may come; 0 outside the bands
  std::int32_t lastPointX = -1;  // the last drag position (grid client coordinates),
  std::int32_t lastPointY = -1;  // -1, -1 while no drag is over the grid
  CImageList* dragImage = nullptr;  // owned

 private:
  void StorePoint(POINT point);
  void ForgetPoint();
};
