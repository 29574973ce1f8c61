// Cylindrical projection and the horizontal angle of view.
//
// When every image of a stitch shares one non-zero angle of view, the grid
// assembly maps each image onto a cylinder before a join phase and back to a
// planar view after it. The cylinder's radius follows from the angle.
//
// Conventions:
// - Angles are 32-bit floats in degrees and always mean the full angle across
//   the image's width. 0 means "not known"; such an image is never projected.
// - Pixel centres lie on whole numbers; every projection is centred on
//   (width x 0.5, height x 0.5).
// - The arithmetic is fixed to the bit: intermediates are doubles, and values
//   are rounded to 32-bit floats only at the points documented in
//   projection.cpp. Every variant of the warps gives identical bytes.
// - The warps read their source and produce a new image whose pixels come
//   from EngineMalloc (released with free()).
#pragma once

#include <cstdint>

#include "engine/image.h"
#include "platform/types.h"

// What a warp returns when it makes no image.
constexpr int kWarpFailed = -1;

// Progress units by which one in-place projection advances the bar.
constexpr int kProjectionProgressSpan = 10;

// The full horizontal angle of view in degrees of a width x height image.
// With a focal length and a sensor diagonal (one unit for both; NaN counts as
// 0) it follows from the lens; otherwise from the model codes "TQ7A", "TQ7B"
// and "TQ7C" (compared whole and case-sensitively; null counts as empty).
// 0 when nothing is known, and for an image without pixels (width or height
// not positive).
float ComputeAngleOfView(int width, int height, float focalLength, float sensorDiagonal,
                         const char* modelCode);

// Width of a width-pixel image mapped onto the cylinder of the given angle:
// twice the whole pixels of half the image's arc. 0 where the angle gives no
// cylinder (0, not a number, infinite) or the width is 0.
int CylinderWidth(std::uint32_t width, float angle);

// Maps a planar source image onto the cylinder of the given angle. out gets
// width CylinderWidth(source width, angle), the source's height, the byte
// size and a new pixel buffer; out's previous contents are overwritten, not
// freed, so out must not be the source.
//
// With a progress window the warp reads the bar once, then for every output
// column asks WM_PROGRESS_CHECKCANCEL and moves the bar by its share of
// progressSpan. A cancellation ends the warp: columns whose position was sent
// are complete, the others hold no defined values, and the warp still returns
// the height.
//
// Returns the source height, or kWarpFailed when half the angle is not
// greater than 0 (NaN included), the angle gives no finite cylinder, the
// source has no pixels or is smaller than 2 x 2 (out untouched in these
// cases), or when the pixel buffer cannot be had (out's sizes written, pixels
// null).
int WarpToCylinder(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                   int progressSpan);

// Maps a source image that lies on the cylinder of the given angle back to a
// planar view of the same size. Arguments, progress and results as for
// WarpToCylinder.
int WarpFromCylinder(RgbImage* out, const RgbImage* source, float angle, HWND progressWnd,
                     int progressSpan);

// The in-place forms used by the grid assembly. An angle of 0 (or NaN)
// returns false and leaves the image untouched. Otherwise the warp runs with
// progress span kProjectionProgressSpan and the function returns true: after
// a failed warp the image is untouched, after a successful (or cancelled)
// one its old pixels are freed and the new image takes its place.
bool ProjectOntoCylinder(RgbImage* image, float angle, HWND progressWnd);
bool ProjectFromCylinder(RgbImage* image, float angle, HWND progressWnd);
