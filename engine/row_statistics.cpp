// The statistics routines of the window search in their plain form, summing
// doubles as the correlation is defined. The fast path in registration.cpp
// computes the same values with integer kernels.
#include "engine/registration.h"
#include "engine/registration_search.h"

// Reads every byteStep-th byte below byteLimit; with byteLimit 9 and byteStep 3 it reads offsets
// 0, 3 and 6, one channel of three pixels.
void InitRowSums(double* sum, double* square, const unsigned char* pointer, int byteLimit,
                 int byteStep) {
  *sum = 0;
  *square = 0;
  for (int d = 0; d < byteLimit; d += byteStep) {
    const double v = pointer[d];
    *sum += v;
    *square += v * v;
  }
}

// Adds one column's byte to the running sums of count rows lying byteStride bytes apart.
void AddColumnToRowSums(double* sums, double* squares, const unsigned char* pointer, int count,
                        int byteStride) {
  for (int k = 0; k < count; ++k) {
    const double v = pointer[static_cast<long long>(k) * byteStride];
    sums[k] += v;
    squares[k] += v * v;
  }
}

// Sums every step-th row total and divides by the samples taken. With length 5 and step 2, rows 0,
// 2 and 4 are summed and divided by 3 × columns. An empty area gives 0.
double MeanOfRowSums(const double* values, int length, int step, int columns) {
  if (columns <= 0 || length <= 0) return 0;
  double sum = 0;
  for (int k = 0; k < length; k += step) sum += values[k];
  return sum / static_cast<double>(registration_detail::SampleCount(length, step) * columns);
}

// channel picks the byte inside each 3-byte pixel, and both rectangles are read at the same
// sampled offsets.
double MeanOfProducts(const unsigned char* pixelsA, int widthA, int xA, int yA,
                      const unsigned char* pixelsB, int widthB, int xB, int yB, int columns,
                      int rows, int stepX, int stepY, int channel) {
  if (columns <= 0 || rows <= 0) return 0;
  double sum = 0;
  for (int r = 0; r < rows; r += stepY) {
    const unsigned char* a = pixelsA + (static_cast<long long>(yA + r) * widthA + xA) * 3 + channel;
    const unsigned char* b = pixelsB + (static_cast<long long>(yB + r) * widthB + xB) * 3 + channel;
    for (int c = 0; c < columns; c += stepX) sum += static_cast<double>(a[c * 3]) * b[c * 3];
  }
  using registration_detail::SampleCount;
  // With columns 10 and stepX 4, columns 0, 4 and 8 are used, so the column count is 3.
  return sum / static_cast<double>(SampleCount(columns, stepX) * SampleCount(rows, stepY));
}
