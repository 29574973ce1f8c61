// Diagnostics of the component's latest stitch, for hosts that report them.
//
// Like the entry points of rivoza_exports.h, the function has C++ linkage
// and is called on the host's user-interface thread. It only reads what the
// open dialog kept of its latest stitch; calling it changes nothing.
#pragma once

// One join of the latest stitch, in the order the joins were made.
struct RivozaJoinInfo {
  // 0 two cells of a row, 1 two cells of a column, 2 two row strips (joined
  // top to bottom), 3 two column strips (joined left to right).
  int kind;
  // The cells, numbered row-major in the 4 x 4 grid from 0: the one whose
  // image (or the strip gathered in it) the other is joined onto, and the
  // other.
  int firstCell;
  int nextCell;
  // Where registration placed the joined image in the first one's frame
  // (both turned a quarter turn counter-clockwise for a vertical join).
  int x;
  int y;
  // The best correlation coefficient of registration's full-resolution
  // search, -1 to 1; NaN when that search did not run.
  double correlation;
  // The pair stitch's result: 0, -101 (a match on a search window's border),
  // or a failure below 0.
  int code;
};

// Copies up to capacity joins of the open dialog's latest stitch into joins
// (which may be null when capacity is 0) and returns how many there are; -1
// when no dialog is open. A stitch that stopped before joining anything has
// none.
int GetStitchJoins(RivozaJoinInfo* joins, int capacity);

inline constexpr const char* kGetStitchJoinsSymbol = "_Z14GetStitchJoinsP14RivozaJoinInfoi";
using GetStitchJoinsFunction = int (*)(RivozaJoinInfo*, int);
