// What the stitch button does once the stitch grid is built: run the stitch
// under the last guard against exceptions, and tell the user the outcome.
#pragma once

#include "engine/stitch_grid.h"
#include "platform/types.h"

// Runs Rivoza (rows first or columns first, the cylinder allowed, in
// cylinderMode when it is used). A class-library exception (the platform's
// allocation failure among them) is reported by its own report and gives 6;
// any other exception shows message 150 in a box owned by owner and gives 6.
// Returns the result.
int RunStitchGuarded(CStitchGrid& grid, bool rowsFirst, bool balance, CylinderMode cylinderMode,
                     HWND owner);

// The message that belongs to a stitch result, in a box owned by owner: 102
// for no or one image, 103 for a bad arrangement, 100 for a failed join;
// nothing for the others.
void ShowStitchResult(int result, HWND owner);

// Both, one after the other. Returns the result.
int RunStitchAndReport(CStitchGrid& grid, bool rowsFirst, bool balance, CylinderMode cylinderMode,
                       HWND owner);

// The class library's report of its out-of-memory exception, for places
// where an allocation failed with the language's own exception.
void ReportMemoryException();
