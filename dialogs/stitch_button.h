// What the stitch button does once the stitch grid is built: run the stitch
// under the last guard against exceptions and tell the user the outcome.
#pragma once

#include "engine/stitch_grid.h"
#include "platform/types.h"

// Runs Rivoza (rows first or columns first, the cylinder allowed) and shows
// the message that belongs to its result in a box owned by owner: 102 for no
// or one image, 103 for a bad arrangement, 100 for a failed join; nothing for
// 0 and 6. A class-library exception is reported by its own report, any other
// by message 150; both give 6. Returns the result.
int RunStitchAndReport(CStitchGrid& grid, bool rowsFirst, bool balance, HWND owner);
