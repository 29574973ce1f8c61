// The grid's drop target: registered with the grid's window when the grid
// makes its record pool. It accepts nothing yet: files and cells dropped on
// the grid are refused until the grid takes part in drag and drop.
#pragma once

#include "platform/wnd.h"

class CCellDropTarget {
 public:
  CCellDropTarget() = default;
  CCellDropTarget(const CCellDropTarget&) = delete;
  CCellDropTarget& operator=(const CCellDropTarget&) = delete;

  // Registers the target with window; false when the window does not exist
  // or the target is registered already.
  BOOL Register(CWnd* window);
  // The window the target is registered with, or null.
  HWND RegisteredWindow() const { return m_window; }

 private:
  HWND m_window = nullptr;
};
