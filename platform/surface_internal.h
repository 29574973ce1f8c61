// Window surfaces inside the platform core (not for components).
#pragma once

#include "platform/raster.h"
#include "platform/types.h"

// The surface of a live top-level window, sized to its window rectangle
// (made, or made again after a resize, filled with COLOR_BTNFACE); an empty
// canvas for anything else.
Canvas WindowSurfaceCanvas(HWND top);

// Forgets a window's surface; DestroyWindow calls it.
void DiscardWindowSurface(HWND top);

// Tells the surface-changed hook (surface.h) that drawing on top's surface
// has ended; ReleaseDC calls it for window contexts.
void NotifySurfaceChanged(HWND top);
