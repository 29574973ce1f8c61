// Cursors. The headless platform shows none, but it keeps the current cursor
// and every change of it, so that tests can see when work switched to the wait
// cursor and back.
#pragma once

#include <vector>

#include "platform/types.h"

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);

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

// Makes cursor current and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Every cursor passed to SetCursor, oldest first.
const std::vector<HCURSOR>& CursorHistory();
void ClearCursorHistory();
