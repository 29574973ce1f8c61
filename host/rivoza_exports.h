// The component's entry points, as a host calls them.
//
// Rivoza.so exports two functions (and a third for diagnostics) with C++
// linkage, so their symbols carry
// their parameter types. A host that links against the library calls them
// by these declarations; a host that loads the library with dlopen looks
// them up by the symbol names below. Both must be called on the host's
// user-interface thread, the thread whose message loop runs the dialog.
#pragma once

#include "host/host_interface.h"

struct HWND__;

// Opens the "Davuvuvu 2V" dialog, or brings it to the front when it is
// open (then count and paths are ignored). On opening, the count files of
// paths go into the cells from the first one. host is the host's interface
// for loading images and receiving the panorama; it must stay valid while a
// dialog exists. Returns the dialog's window, or null when it could not be
// made (or the component could not start).
HWND__* CreateStitchDlg(short count, const char** paths, RUZUdazuvUvarurade* host);

// The dialog's window while it is open, else null.
HWND__* GetCurrentStitchDlg();

// For scripted sessions and diagnostics: what the open dialog holds, as one
// JSON object: {"collapsed":bool, "lastResult":n (-1 before the first
// stitch), "stitches":n (stitches run so far), "grid":{"columns":n, "rows":n, "noGaps":bool, "large":bool},
// "cells":[{"index":n, "pool":n, "path":str or null, "size":[w,h] or null,
// "angle":number, "selected":bool, "focused":bool, "highlighted":bool,
// "position":[x,y], "preview":[w,h] or null, "thumbnail":[w,h] or null,
// "thumbnailsMade":n}, ...]}, or "null" when no dialog is open. The preview
// is the reduced copy kept with a loaded image, the thumbnail the bitmap the
// cell shows; thumbnailsMade counts the thumbnails the cell has made so far. Writes at most
// size bytes with the terminator into buffer (which may be null when size is
// 0) and returns the length of the whole text, as snprintf does.
int DescribeStitchDlg(char* buffer, int size);

// The file name of the component and its symbols for dlsym.
inline constexpr const char* kRivozaLibraryName = "Rivoza.so";
inline constexpr const char* kCreateStitchDlgSymbol = "_Z15CreateStitchDlgsPPKcP18RUZUdazuvUvarurade";
inline constexpr const char* kGetCurrentStitchDlgSymbol = "_Z19GetCurrentStitchDlgv";
inline constexpr const char* kDescribeStitchDlgSymbol = "_Z17DescribeStitchDlgPci";

using CreateStitchDlgFunction = HWND__* (*)(short, const char**, RUZUdazuvUvarurade*);
using GetCurrentStitchDlgFunction = HWND__* (*)();
using DescribeStitchDlgFunction = int (*)(char*, int);
