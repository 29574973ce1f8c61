// The plain quarter turn: each source row, after its progress messages, is
// copied pixel by pixel to its column of the new image. Kept so that tests
// can require the fast turn to give identical bytes and make the same
// progress calls, and so that benchmarks can measure against it.
#pragma once

#include "engine/stitch_grid.h"

bool RotateQuarterTurnReference(RgbImage* image, bool counterClockwise, StitchProgress* progress);
