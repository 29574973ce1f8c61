// Cursors. The headless platform shows none, but it keeps the current cursor
// and every change of it, so that tests can see when work switched to the wait
// cursor and back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/types.h"

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
// The pointer over a place where a drag cannot drop.
inline const LPCSTR IDC_NO = MAKEINTRESOURCE(32648);

// The stock cursors; module-owned cursors do not exist yet, so instance must
// be null. An unknown name gives null.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);

// The system's stock icons. Headless they are handles with fixed values;
// LoadIcon with a null instance gives them, anything else gives null.
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline const LPCSTR IDI_INFORMATION = IDI_ASTERISK;
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// The stock icon id (32512 ...) of a handle from LoadIcon; 0 for others.
UINT StockIconId(HICON icon);

// Icons of a module's icon groups (IconResource, platform/resource.h).
// LoadImage with IMAGE_ICON gives the group's image of the asked size, or,
// when the group has none of that size, its first image of a size that
// divides it, enlarged by repeating pixels; null when there is neither. The
// icon is shared: loading it again gives the same handle, and it lives as
// long as the program.
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
void* LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// The pixels of an icon from LoadImage: width x height colours 0xAARRGGBB,
// top row first (alpha 0 is transparent). False for other handles.
bool GetIconPixels(HICON icon, int* width, int* height, std::vector<std::uint32_t>* pixels);

// Makes cursor current and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Told of every SetCursor with the new cursor: the display backend shows it.
// Null takes the hook away.
using CursorHook = std::function<void(HCURSOR)>;
void SetCursorHook(CursorHook hook);

// Every cursor passed to SetCursor, oldest first.
const std::vector<HCURSOR>& CursorHistory();
void ClearCursorHistory();
