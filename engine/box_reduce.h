// Box-average resizing shared by ReduceImage and the registration's
// single-channel pyramid.
#pragma once

// Resizes an interleaved buffer with `channels` bytes per pixel to newWidth x
// newHeight. Output pixel (i, j) is the average, rounded down, of the box of
// ceil(width / newWidth) x ceil(height / newHeight) source pixels starting at
// column (i x width) / newWidth and row (j x height) / newHeight; every box
// ends inside the source. All sizes must be positive.
//
// Returns false when the working row of column sums cannot be allocated.
bool BoxReduce(const unsigned char* source, int width, int height, int channels, int newWidth,
               int newHeight, unsigned char* target);
