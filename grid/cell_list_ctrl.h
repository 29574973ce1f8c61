// The grid of cells in which the user places, arranges and removes the
// photographs to be stitched.
//
// CCellListCtrl is a list-view control in icon view whose items are the
// cells, laid out as columns x rows and numbered row-major: the item of row
// r, column c has index r x columns + c. Behind the cells is a fixed pool of
// 16 records, one per cell of a 4 x 4 grid and addressed as such: the record
// of row r, column c is pool entry r x 4 + c whatever the current number of
// columns, and each item carries the pointer to its record as item data. A
// cell is occupied when its record holds an image. Records never move in
// memory; images move between cells by handing over record contents (Assign
// on the target, then Clear on the source), so a grid of fewer cells keeps
// the images of its hidden records until it grows back.
//
// Problems the user must be told about are posted to the parent window as
// WM_USER + 1 with wParam 0 and lParam the string ID, so that the box shows
// after the grid's own operation has finished.
//
// Sections: structure and cell geometry; commands; keyboard and context
// menu; insertion of files (grid/insertion.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "engine/image_record.h"
#include "grid/cell_drop_target.h"
#include "platform/image_list.h"
#include "platform/listview.h"
#include "platform/ole.h"

// The message with which the grid asks its parent to show a string.
constexpr UINT WM_SHOW_GRID_MESSAGE = WM_USER + 1;

// The largest grid, and the size of the record pool.
constexpr int kMaxGridColumns = 4;
constexpr int kMaxGridRows = 4;
constexpr unsigned kCellPoolSize = 16;

class CCellListCtrl : public CListCtrl {
 public:
  CCellListCtrl();
  // Destroys the image list, releases and deletes every record of the pool.
  ~CCellListCtrl() override;

  // Registers the drop target with the grid's window and makes the pool of
  // 16 empty records. False (and nothing changed) when the pool exists.
  bool RegisterDropTarget();

  // Rebuilds the items for columns x rows cells (each at most 4) with the
  // given cell options; records keep their contents, so images stay in
  // their cells.
  void SetGridSize(unsigned columnCount, unsigned rowCount, bool noGapsOption,
                   bool largeCellsOption);
  // The record of an item: its item data (null for an index outside the
  // grid).
  ImageRecord* GetRecord(int item) const;
  // Moves the drop highlight to item (-1: no item).
  void SetDropHighlight(int item);

  // Insertion of files into cells through the host (grid/insertion.cpp).
  //
  // InsertFiles: pathList is a sequence of NUL-terminated paths ended by an
  // empty one. The loaded images go to consecutive cells from start, which
  // ends up focused with the new images selected; with room for all of them,
  // each image is shown as soon as it has loaded.
  void InsertFiles(int start, const char* pathList);
  // InsertPaths: count paths, each NUL-terminated. The grid first grows to a
  // size that holds count images when it is smaller; the selection is left
  // as it is but for the new images.
  void InsertPaths(int start, int count, const char* const* paths);

  // The commands of the context menu and the keyboard.
  void OnProperties();
  void OnRemove();
  void OnAlign();
  void OnBrowse();
  void OnSelectAll();

  // Shows the context menu at a screen point, for the focused cell.
  void ShowCellMenu(POINT screenPoint);

  // Moves the images of the listed cells (count item indices, increasing,
  // each below columns x rows) into consecutive cells from target, shifted
  // back so that they end at the last cell at the latest; the cells they
  // leave count as free. When a target cell holds an image that is not
  // moving, the parent is told (string 108) and nothing moves
  // (grid/cell_drag.cpp).
  void MoveCells(int target, const std::int32_t* indices, int count);

  const MessageMap* GetMessageMap() const override;

  // Fields, in the order the grid keeps them.
  std::uint32_t columns = 0;          // 0 until the first SetGridSize; at most 4
  std::uint32_t rows = 0;
  CCellDropTarget dropTarget;
  COleDataSource dragSource;
  std::int32_t dropHighlightItem = -1;
  ImageRecord** pool = nullptr;       // owned; null until RegisterDropTarget
  std::uint32_t poolSize = 0;         // 16 once the pool exists
  CImageList* cellImageList = nullptr;  // owned; fixes the icon size of every item
  bool noGaps = false;
  std::int32_t cellWidth = 0;         // icon spacing: 80, or 160 for large cells
  std::int32_t cellHeight = 0;        // 60, or 120 for large cells
  std::int32_t gapX = 0;              // 12 with gaps, 0 without
  std::int32_t gapY = 0;              // 32 with gaps, 0 without
  std::int32_t marginX = 0;           // 16
  std::int32_t marginY = 0;           // 8
  bool largeCells = false;
  // How many thumbnails each cell (by item index) has made so far.
  std::uint32_t thumbnailsMade[kCellPoolSize] = {};

 protected:
  // Reflected notifications and messages.
  void OnKeyDown(NMHDR* header, LRESULT* result);
  void OnRightClick(NMHDR* header, LRESULT* result);
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
  // Dragging cells (grid/cell_drag.cpp): the drag starts from a press on a
  // selected cell; painting and scrolling hide the drag image meanwhile.
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
  LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  // The control's own handling of message, with the drag image hidden
  // meanwhile when one is shown over the grid.
  LRESULT DefaultUnderDragImage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // Cell geometry: stores the options, sets the icon spacing and gives the
  // control a new image list of the cell size.
  void ApplyCellOptions(bool noGapsOption, bool largeCellsOption);
  // Places every item explicitly.
  void PositionCells();
  // The context menu at the centre of the focused item's icon.
  void ShowCellMenuAtFocus();

  // Clears a state bit on every item that has it.
  void ClearStateOnAll(UINT state);
  // Tells the parent to show string id.
  void PostGridMessage(UINT stringId);

  // Insertion steps (grid/insertion.cpp).
  struct Insertion;
  bool InsertFile(const char* path, Insertion& insertion);
  void PlaceRecords(int start, ImageRecord* records, int count);
  void PlaceRecord(int item, ImageRecord& record);
};

// The grid size that holds count images: columns x rows as the host's file
// list fills a fresh grid (1 -> 1 x 1, 2 -> 2 x 1, 3 and 4 -> 2 x 2, ...,
// 13 and more -> 4 x 4).
void GridSizeForCount(int count, unsigned* columnCount, unsigned* rowCount);

// File name and extension of a path: the part after its last '/'.
std::string CellLabel(const char* path);
