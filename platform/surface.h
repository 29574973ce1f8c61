// Window surfaces and screenshots.
//
// Each top-level window owns one 24-bit surface the size of its window
// rectangle, frame and caption included. The window and all its children
// paint into it (platform/gdi.h says how their device contexts are clipped);
// it is made when first drawn on, made again at the new size when the window
// has been resized (which invalidates the whole window), and goes with the
// window.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/types.h"

// A screenshot of a top-level window: first everything that needs painting
// is painted (UpdateWindow of the window and of the windows it owns), then
// the surface is handed out as width x height pixels, 3 bytes each (red,
// green, blue), top row first. False for a handle that is not a live
// top-level window or a window of no size.
bool CaptureWindow(HWND top, int* width, int* height, std::vector<unsigned char>* rgb);

// What a person sees of a window: top, and over it every visible top-level
// window made after it (the modal dialogs and progress windows that appear
// above it), each drawn as CaptureWindow draws it, in the order they were
// made, on the desktop's background colour, and the drag image over them all
// while one is shown. The picture covers the smallest
// rectangle that holds them all; area receives it in screen coordinates.
// False as CaptureWindow is, or when that rectangle is absurdly large.
bool CaptureScreenArea(HWND top, RECT* area, int* width, int* height,
                       std::vector<unsigned char>* rgb);

// ---------------------------------------------------------------------------
// For a display backend, which shows each top-level window's surface in a
// desktop window of its own.

// A surface as it stands: width x height pixels, bytes blue, green, red, top
// row first, rows stride bytes apart. Valid until the next drawing call.
struct SurfacePixels {
  const unsigned char* bgr = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};
// The surface of a live top-level window, painting nothing first; false when
// the window has none yet (it has never been drawn on).
bool PeekWindowSurface(HWND top, SurfacePixels* pixels);

// Told with the top-level window each time drawing on its surface has ended
// (a device context on it or one of its children is given back, or the
// surface was made anew at a new size). Null takes the hook away.
using SurfaceChangedHook = std::function<void(HWND top)>;
void SetSurfaceChangedHook(SurfaceChangedHook hook);
