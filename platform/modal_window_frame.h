// The frame of the windows the desktop shows for a person in place of an
// answer (message boxes, the file dialog): inside the platform only.
#pragma once

#include <algorithm>
#include <string>

#include "platform/dialog.h"
#include "platform/window.h"

// A framed popup dialog window with a client area of clientWidth x
// clientHeight, centred over its owner (over the screen without a live
// owner) and kept on the screen's top-left side, owned by owner when that is
// a live window. The caller adds the procedure.
inline WindowDesc ModalWindowDesc(int clientWidth, int clientHeight, HWND owner,
                                  const std::string& title) {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRect(&frame, style, FALSE);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const bool owned = owner != nullptr && IsWindow(owner);
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owned) GetWindowRect(owner, &over);
  const int x = std::max<int>(0, over.left + (over.right - over.left - width) / 2);
  const int y = std::max<int>(0, over.top + (over.bottom - over.top - height) / 2);
  WindowDesc desc;
  desc.owner = owned ? owner : nullptr;
  desc.style = style;
  desc.text = title;
  desc.rect = RECT{x, y, x + width, y + height};
  desc.className = "Dialog";
  return desc;
}
