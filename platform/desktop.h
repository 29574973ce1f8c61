// The desktop display: the platform's windows on the screen, through SDL2.
//
// Every visible top-level window of the platform (a host's main window,
// dialogs, message boxes, the progress dialog, popup menus) is shown as a
// desktop window of its own that presents the client part of the window's
// surface; the window manager draws the frame, the caption and the close
// box. The drag image of a drag of cells is a small window of its own that
// follows the pointer. The desktop windows keep the platform's screen
// coordinates: a desktop window's client area lies where the platform
// window's does.
//
// What the person does becomes what the tests post: mouse and keyboard
// events become the raw input of platform/input.h in screen coordinates,
// so hit-testing, capture, disabled and modal windows and dialog
// navigation work as they do headless. Text typed while an edit control
// has the focus arrives as WM_CHAR (keys that type it are not posted as
// key presses then). The window manager's moves and resizes become
// SetWindowPos and SizeWindowAsUser (so a window keeps its minimum size),
// its close button WM_CLOSE (refused by a disabled window), and a window it
// gives the focus becomes the active window. Files dropped from the file
// manager are delivered as a drag from outside (platform/ole.h) at the
// pointer: one CF_HDROP list with every file of the drop.
//
// Hooks into the core: the message source (GetMessage, modal loops and
// popup menus wait for the desktop's events instead of ending), an input
// poller (every PeekMessage, so the progress dialog's pumping keeps the
// windows alive, at most every few milliseconds), the window observers,
// the surface-changed hook (a changed surface is presented when the thread
// next looks for messages), the cursor hook (arrow, wait and no-drop
// cursors), the tick source (the monotonic clock) and a user responder
// that shows message boxes, popup menus and file dialogs as windows and
// lets a drag wait for the person.
//
// Only one display is open at a time; without one the platform stays
// headless.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

// True when the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool DesktopDisplayNamed();

// Files dropped at a screen point, as the file manager drops them: a drag
// from outside with one CF_HDROP list of paths (UTF-8) that enters, moves
// to the point and drops there. The effect of the drop (DROPEFFECT_NONE
// where no target takes it).
DWORD DeliverFileDrop(POINT screenPoint, const std::vector<std::string>& paths);

class DesktopDisplay {
 public:
  // Opens the display and hooks into the platform. Null with a reason when
  // there is no display or one is open already.
  static std::unique_ptr<DesktopDisplay> Open(std::string* error);
  // Unhooks: the platform is headless again. Desktop windows still open
  // are closed.
  ~DesktopDisplay();
  DesktopDisplay(const DesktopDisplay&) = delete;
  DesktopDisplay& operator=(const DesktopDisplay&) = delete;

  // How long the latest window to appear took from being made visible to
  // its first complete picture on the screen, in milliseconds (-1 before
  // any).
  double LastAppearMilliseconds() const;
  // The SDL window id of the desktop window that shows hwnd (0 for none),
  // for tests and diagnostics.
  unsigned DesktopWindowId(HWND hwnd) const;

  class Impl;

 private:
  explicit DesktopDisplay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};
