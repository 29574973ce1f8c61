#include "platform/input.h"

#include "platform/window.h"

BOOL PostClick(HWND hwnd) {
  if (!AcceptsInput(hwnd)) return FALSE;
  PostMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
  PostMessage(hwnd, WM_LBUTTONUP, 0, 0);
  return TRUE;
}

BOOL PostKey(WPARAM virtualKey) {
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  if (!AcceptsInput(target)) return FALSE;
  PostMessage(target, WM_KEYDOWN, virtualKey, 0);
  PostMessage(target, WM_KEYUP, virtualKey, 0);
  return TRUE;
}
