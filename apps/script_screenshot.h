// Screenshots of a script session: what a person sees of the Panorama
// dialog, with whatever window is open above it, written as a PNG file.
#pragma once

#include <string>

#include "apps/script_json.h"
#include "platform/types.h"

// Paints what is due, takes the picture (CaptureScreenArea) and writes it to
// path. The event tells the path, the picture's size and screen rectangle,
// and whether the file was written: {"screenshot":PATH, "size":[w,h],
// "area":[l,t,r,b], "written":bool} and, when it was not, "error".
JsonObject WriteScreenshot(HWND window, const std::string& path);
