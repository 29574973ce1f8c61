// Painting one cell of the grid: its background, frame, highlight and
// thumbnail, before the list control draws the label. Cells with gaps get a
// sunken frame inside the icon rectangle; cells without gaps touch their
// neighbours and share one grey frame line with them.
#pragma once

#include "engine/image_record.h"
#include "platform/types.h"

// What a painter did to the record's thumbnail: drew the one it had (or
// none), or made a new one first.
enum class ThumbnailWork { kDrawn, kMadeAndDrawn };

// iconRect: the item's icon rectangle (LVIR_ICON). highlighted: the cell is
// selected or the drop target. Exceptions are caught: a class-library
// exception is reported with its own message, any other is swallowed, and
// the cell stays as far as it was painted.
ThumbnailWork PaintCellWithGaps(ImageRecord& record, HDC dc, RECT iconRect, bool highlighted);
// boundsRect: the item's bounding rectangle (LVIR_BOUNDS).
ThumbnailWork PaintCellWithoutGaps(ImageRecord& record, HDC dc, RECT boundsRect,
                                   bool highlighted);
