// Overlap registration: where the right image B of a pair lies in the frame of
// the left image A.
//
// The search maximises the normalised cross-correlation of the green channel
// over the overlap, coarse to fine: an exhaustive search over every admissible
// position on copies reduced until the narrower image fits 160 x 120, then
// small windows around the estimate on copies reduced by falling powers of 2,
// and last a small window at full resolution. Reduced copies are always made
// from the full-resolution images by box averaging.
//
// Arithmetic: a / b on integers truncates toward zero; percentages are
// (percentage x length) / 100; statistics are doubles. The sums involved are
// integers small enough to be exact in a double, which is what lets the fast
// kernels sum in integers and still give the same bits.
//
// Result codes are those of stitch_pair.h: 0, -1, -4, -100, -101 and -102.
#pragma once

#include "engine/image.h"
#include "engine/stitch_pair.h"
#include "platform/types.h"

// The candidate positions of one search: left <= x <= right, top <= y <= bottom.
struct SearchWindow {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Finds B's position (x, y) in A: B's top-left pixel lies on column x, row y
// of A. On entry x, y are a starting estimate and radiusX, radiusY search
// radii around it; the full search passes zeros. With a progress window the
// user may cancel between refinement levels, after which the search finishes
// at full resolution around the current estimate. Messages are pumped once per
// column position searched.
//
// A CMemoryException may pass through when a reduced copy cannot be allocated.
int FindOverlap(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x, int* y,
                int radiusX, int radiusY, HWND progressWnd);

// FindOverlap that also tells how good the match is: *correlation (when not
// null) receives the best correlation coefficient of the final,
// full-resolution search, from -1 to 1 (0 for flat overlaps), or NaN when
// the search ended before that level. The position and the code are
// FindOverlap's.
int FindOverlapScored(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x,
                      int* y, int radiusX, int radiusY, HWND progressWnd, double* correlation);

// The coarse level alone; factor receives the reduction factor used.
int CoarseOverlapSearch(const RgbImage* A, const RgbImage* B, const MatchParams* params, int* x,
                        int* y, int radiusX, int radiusY, int* factor);

// One exhaustive search over window on A and B (full size or reduced copies).
// The first candidate (right, top) is always taken and later ones only when
// strictly better, so the narrowest overlap and then the topmost position win
// ties. Returns -101 when the best position lies on the window's border.
int CorrelateWindow(int method, const RgbImage* A, const RgbImage* B, const MatchParams* params,
                    const SearchWindow& window, int* x, int* y);

// Box-average resize of a packed 24-bit buffer. Returns a malloc'ed buffer of
// newWidth x newHeight x 3 bytes, or null when method is not 3, a size is not
// positive or pixels is null. Throws CMemoryException when the buffer cannot
// be allocated.
unsigned char* ReduceImage(int newWidth, int newHeight, const unsigned char* pixels, int width,
                           int height, int method);

// Row statistics over the green byte (every pointer points at a green byte).
// sum and square of the bytes at pointer + 0, byteStep, 2 byteStep, ... below
// byteLimit.
void InitRowSums(double* sum, double* square, const unsigned char* pointer, int byteLimit,
                 int byteStep);
// Adds the byte at pointer + k x byteStride to sums[k], its square to
// squares[k], for k = 0 .. count - 1.
void AddColumnToRowSums(double* sums, double* squares, const unsigned char* pointer, int count,
                        int byteStride);
// Mean of values[0], values[step], ... below length, each a sum over columns
// samples: the sum divided by the number of samples taken. 0 without columns.
double MeanOfRowSums(const double* values, int length, int step, int columns);
// Mean of the products of facing bytes of channel, over every stepX-th column
// and stepY-th row of a columns x rows rectangle at (xA, yA) in A and (xB, yB)
// in B. 0 when the rectangle is empty.
double MeanOfProducts(const unsigned char* pixelsA, int widthA, int xA, int yA,
                      const unsigned char* pixelsB, int widthB, int xB, int yB, int columns,
                      int rows, int stepX, int stepY, int channel);
