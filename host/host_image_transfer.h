// Moving pixels through the host interface: reading a loaded host image
// into an engine image, and writing the panorama into the host's result
// image. The component's side of the contract in host_interface.h.
#pragma once

#include "engine/image.h"
#include "host/host_interface.h"

// Copies a loaded host image into a new RgbImage (pixels from the C heap).
// False, with image untouched, when the host image has no positive size or
// memory is short.
bool ReadHostImage(HostImage* source, RgbImage* image);

// Whether a panorama of this size can travel through the interface: both
// sides and the row rectangle's right edge (3 x width) must fit 16 bits.
bool FitsHostImage(int width, int height);

// Whether a panorama at least minWidth x minHeight (0: not known) certainly
// does not fit the interface, whatever its final size.
bool ExceedsHostImage(int minWidth, int minHeight);

// Allocates the result image to the panorama's size and writes its pixels.
// False, without calling the host, when the panorama does not fit.
bool WriteResultImage(HostImage* target, const RgbImage& panorama);

// The same through the 32-bit extension slots, for a host that declared
// them: false when the host refuses the size or the rows (the host may then
// hold a partly written image, which it owns as any result).
bool WriteResultImage32(HostImage* target, const RgbImage& panorama);
