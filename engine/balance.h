// Brightness balancing of the two images of a pair.
//
// Before a pair is composed, the compositor can even out the brightness and
// contrast of its two images per colour channel: it samples both images on a
// grid of points every 10 pixels across the overlap, takes the mean and the
// standard deviation of each, and gives each image a straight tone curve
// v -> gain x v + offset that brings both to common statistics. Each curve
// becomes a 256-entry table, and the compositor passes its row copies through
// the tables. The images themselves are never changed.
//
// A measurement that cannot be made (no sample point, a flat channel, an
// unknown side to adjust) is a false return; the compositor then joins the
// pair unbalanced and tells nobody.
//
// Arithmetic: sums and statistics are doubles; a table entry is the double
// v x gain + offset, formed from float gain and offset, rounded once to float
// and then clamped and truncated by ClampToByte.
#pragma once

#include "engine/image.h"
#include "engine/stitch_pair.h"

// The tone curves of one channel: A (the left image) maps v to
// gainA x v + offsetA, B (the right image) to gainB x v + offsetB.
struct ChannelBalance {
  double gainA = 0;
  double offsetA = 0;
  double gainB = 0;
  double offsetB = 0;
};

// Running sums over the sample points of one channel: the values a of A and
// b of B, their squares, and the number of points.
struct BalanceSamples {
  long long count = 0;
  double sumA = 0;
  double sumB = 0;
  double sumSqA = 0;
  double sumSqB = 0;
};

// Sums one channel (0, 1 or 2) of A and B over the sample points of the
// region x0 <= x < x1, y0 <= y < y1 of A's frame, every `step` pixels in both
// directions from (x0, y0); positions advance by repeated addition of step.
// The point (x, y) of A is the point (x - (ax - bx), y - (ay - by)) of B. Each
// value is SampleBilinear of its image, so a point in an image's last column
// or row reads the one before it. False (and nothing summed) for a missing
// image, an image narrower or lower than 2 pixels, a channel other than 0-2 or
// a step that is not positive.
bool SampleOverlap(BalanceSamples* samples, const RgbImage* A, const RgbImage* B, double x0,
                   double y0, double x1, double y1, const StitchPlacement* placement, double step,
                   int channel);

// The same sums, each value sampled by SampleBilinear as written. SampleOverlap
// reads the bytes directly when every position is a whole number (as in every
// composition) and gives the same sums; this is its plain form and its path
// for fractional grids.
bool SampleOverlapBilinear(BalanceSamples* samples, const RgbImage* A, const RgbImage* B,
                           double x0, double y0, double x1, double y1,
                           const StitchPlacement* placement, double step, int channel);

// Means, deviations and tone curves from the sums: false without samples,
// when rounding makes a variance negative, or when SolveBalance fails.
bool BalanceFromSamples(ChannelBalance* balance, const BalanceSamples& samples, int adjustSide);

// Measures one channel over the region and solves for its tone curves. The
// record is zeroed first. False when adjustSide is 3 or more, when there is no
// sample point, when rounding makes a variance negative, or when SolveBalance
// fails.
bool EstimateBalance(ChannelBalance* balance, const RgbImage* A, const RgbImage* B, double x0,
                     double y0, double x1, double y1, const StitchPlacement* placement,
                     double step, int adjustSide, int channel);

// The tone curves that bring both images to common statistics. adjustSide 0
// moves both images to the mean of the means and the geometric mean of the
// deviations; 1 moves B onto A's statistics; 2 moves A onto B's. The record is
// zeroed first; false (record left zero) when a deviation is 0 or adjustSide
// is none of 0, 1, 2.
bool SolveBalance(ChannelBalance* balance, int adjustSide, double meanA, double meanB, double sdA,
                  double sdB);

// table[v] = ClampToByte(float(v x gain + offset)) for v = 0 .. 255, the sum
// formed in double.
void BuildToneLut(unsigned char* table, float gain, float offset);

// The overlap that the compositor measures for a pair whose right image B
// starts at column wA - ov and row dy of A: x0 = wA - ov, x1 = wA,
// y0 = max(dy, 0), y1 = min(hA - 1, dy + hB - 1), with B placed at
// (ax, ay) = (wA - ov, dy). The last common row y1 is never sampled.
struct BalanceRegion {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  StitchPlacement placement;
};
BalanceRegion OverlapRegion(const RgbImage& A, const RgbImage& B, int dy, int ov);

// The six tables of one composition: table k belongs to image k / 3 (0 = A,
// 1 = B) and channel k % 3.
struct ToneTables {
  unsigned char lut[6][256];
  bool valid = false;  // the estimate succeeded and the tables apply
  int channel = -1;    // the one channel whose tables all three bytes use, or -1 for each its own

  // The table for byte `k` (0, 1, 2) of a pixel of image `image` (0 = A, 1 = B).
  const unsigned char* For(int image, int k) const {
    return lut[image * 3 + (channel < 0 ? k : channel)];
  }
};

// The compositor's balancing of a pair: estimates the channels that
// balanceMode asks for over OverlapRegion, with samples every 10 pixels, and
// builds the six tables. balanceMode 3
// measures all three channels (all three even after a failure) and uses each
// channel's tables for its own byte; 0, 1 or 2 measures that channel only and
// puts all three bytes through its tables (the other tables are built from
// zero curves and stay unused); other values do not balance. `valid` tells
// whether the tables apply.
void PrepareToneTables(ToneTables* tables, const RgbImage* A, const RgbImage* B, int dy, int ov,
                       int adjustSide, int balanceMode);
