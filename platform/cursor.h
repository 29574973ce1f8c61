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

// Makes cursor current and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Every cursor passed to SetCursor, oldest first.
const std::vector<HCURSOR>& CursorHistory();
void ClearCursorHistory();
