// The component's entry points, as a host calls them.
//
// Rivoza.so exports three functions (and a fourth for diagnostics) with C++
// linkage, so their symbols carry their parameter types. A host that links
// against the library calls them by these declarations; a host that loads
// the library with dlopen looks them up by the symbol names below. All must
// be called on the host's user-interface thread, the thread whose message
// loop runs the dialog.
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

// Declares an extension the host wants, by name, before it opens the dialog
// with CreateStitchDlg. Returns 1 when the component knows the extension and
// took the value, else 0 and nothing changes: for an unknown name (names are
// compared whole and case-sensitively; null is unknown), a value the
// extension does not take, while a dialog is open (what a dialog's stitches
// do stays as it was when it opened), or when the component could not
// start. A value holds for every dialog opened later, until it is set again
// or the component is unloaded. Extensions:
//   "cylindrical"  0 (the default) or 1. With 1, a stitch whose images
//                  share one angle of view maps every image onto the
//                  cylinder once, upright, before the first join, and the
//                  panorama stays on the cylinder: the right result for a
//                  row of photographs taken by turning the camera (rows
//                  taken by also tilting it are joined by plain shifts
//                  along the cylinder's axis, which is not exact). With 0,
//                  the images go onto the cylinder before each join phase
//                  and back after it, and the panorama comes back flat.
// The dialog shows nothing of them; its options are the same either way.
int SetHostExtension(const char* name, long long value);

// For scripted sessions and diagnostics: what the open dialog holds, as one
// JSON object: {"collapsed":bool, "lastResult":n (-1 before the first
// stitch), "stitches":n (stitches run so far), "hostExtensions":{"cylindrical":
// 0 or 1} (what SetHostExtension set), "grid":{"columns":n, "rows":n, "noGaps":bool, "large":bool},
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
inline constexpr const char* kSetHostExtensionSymbol = "_Z16SetHostExtensionPKcx";
inline constexpr const char* kDescribeStitchDlgSymbol = "_Z17DescribeStitchDlgPci";

using CreateStitchDlgFunction = HWND__* (*)(short, const char**, RUZUdazuvUvarurade*);
using GetCurrentStitchDlgFunction = HWND__* (*)();
using SetHostExtensionFunction = int (*)(const char*, long long);
using DescribeStitchDlgFunction = int (*)(char*, int);
