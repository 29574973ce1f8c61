// Compositing of a pair: the left image A and the right image B that overlaps
// A's right edge by ov columns, B's top row lying on row dy of A, become one
// image.
//
// Column layout of every output row, with band the blend band's width,
// d = ov - band, q = d / 2 (the overlap columns right of the band, from B) and
// s = d - q (those left of it, from A; q + 1 when d is odd):
//
//   [0, wA - ov + s)        A's column of the same number
//   [wA - ov + s, wA - q)   the blend band: A's column mixed with B's column
//                           of that number minus (wA - ov), by cubic weights
//   [wA - q, W)             B's column of that number minus (wA - ov)
//
// with W = wA + wB - ov. Output row r shows A's row top + r and B's row
// top + r - dy; an image without such a row gives black there (passed through
// its tone tables when balancing is on, like any other row copy).
//
// Inputs outside what the pair stitch produces are made safe rather than
// read out of bounds: band is clamped to 0 .. ov; a negative ov (a gap
// between the images, only possible with a given placement) composes A, then
// -ov black columns, then B, without a band; an empty row range (no common
// rows under the intersection extent) gives an image of height 0.
#pragma once

#include "engine/image.h"
#include "engine/stitch_pair.h"
#include "platform/types.h"

// Fills w1 and w2 with n weights (nothing for n <= 0): with t running from 0
// in steps of 1/n (a running sum), w1 = (14t - 9) t^2 + 1 for t < 0.5 and
// ((14t - 33) t + 24) t - 5 from 0.5 on; w2 = 1 - w1. w1 is A's weight and w2
// B's at each band column.
void MakeBlendWeights(double* w1, double* w2, int n);

// Composes A and B into out (a zeroed record). out's width, height, pixels
// and byteSize are set; from the moment the output buffer is attached it
// belongs to out, also when the call then fails (it is then all black).
//
// Steps: the rows to cover from extentMode (1 union, 2 intersection, 3 A's
// rows); the output (AllocateImage, so a stitch's kept buffer may serve; every
// byte is written, black where neither image has a pixel); working rows; the brightness balance when
// balanceMode < 4 (balance.h; a failed estimate composes unbalanced); the
// blend weights; then row by row, asking the progress window whether the user
// has cancelled and moving its bar by progressSpan over the whole image.
// Cancelling leaves the remaining rows black and still returns 0.
//
// Returns 0; -1 for a missing image; -7 when ov is not narrower than both
// images; -103 for an unknown extentMode (nothing allocated); -4 when memory
// runs out (out untouched when the output itself could not be had, holding its
// buffer otherwise).
int CompositePair(RgbImage* out, const RgbImage* left, const RgbImage* right, int dy, int ov,
                  int band, int extentMode, int adjustSide, int balanceMode, HWND progressWnd,
                  int progressSpan);
