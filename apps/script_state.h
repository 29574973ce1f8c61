// The `state` line of a script session: what the person sees of the
// Panorama dialog. The window and its controls come from the platform, as
// any program looking at the screen would find them; the options and the
// cells come from the component's own description, inserted as it is.
#pragma once

#include <string>

#include "apps/script_json.h"
#include "platform/types.h"

// {"state":{"open":false}} without a dialog. Otherwise "open", "window" (its
// screen rectangle), "maximized", "hostEnabled" (the host's main window),
// "focus" (the control ID with the keyboard focus, or null), "settingsText",
// "controls" (by ID: "rect" in the dialog's client coordinates, "visible",
// "enabled", "checked" for check boxes and radio buttons, else null, and
// "text"), then the members of description, the component's
// DescribeStitchDlg text, and what a drag shows: "dragImage" ({"size":[w,h],
// "hotspot":[x,y]} while a drag image exists, else null), "scroll" (the
// grid's scroll position [x,y]) and "lastEffect" (lastEffect, the effect of
// the last drag-over or drop).
JsonObject DescribeState(HWND dialog, HWND mainWindow, const std::string& description,
                         DWORD lastEffect);
