#include "grid/cell_drop_target.h"

BOOL CCellDropTarget::Register(CWnd* window) {
  if (m_window != nullptr || window == nullptr || !IsWindow(window->m_hWnd)) return FALSE;
  m_window = window->m_hWnd;
  return TRUE;
}
