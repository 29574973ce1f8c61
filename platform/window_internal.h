// What the painting code of the platform core needs of the window registry
// (not for components).
#pragma once

#include <vector>

#include "platform/types.h"

// The top-level windows that owner owns, directly or through other owned
// windows, in creation order.
std::vector<HWND> WindowsOwnedBy(HWND owner);

// The live top-level windows made after window, in creation order.
std::vector<HWND> TopLevelWindowsAfter(HWND window);

// Paints the window's non-client part: the frame and caption of a top-level
// window, the border of a child, the scroll bars (window_paint.cpp).
void PaintNonClientArea(HWND hwnd);

// What default processing paints for WM_PAINT: the update area filled with
// the window's background (window_paint.cpp).
void PaintDefaultBackground(HWND hwnd, HDC dc, const RECT& area);
