#include "engine/progress.h"

#include "platform/cursor.h"
#include "platform/window.h"

void PumpAllMessages() {
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessage(&msg, nullptr, 0, 0) == 0) {
      // A request to quit belongs to the program's own message loop: put it
      // back for that loop and stop pumping, rather than swallow it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

bool ProgressCancelled(HWND progressWnd) {
  if (progressWnd == nullptr) return false;
  return SendMessage(progressWnd, WM_PROGRESS_CHECKCANCEL, 0, 0) != 0;
}

ProgressSteps::ProgressSteps(HWND progressWnd, int span, int units)
    : m_wnd(progressWnd), m_span(span), m_units(units) {
  if (m_wnd != nullptr) {
    m_base = static_cast<int>(SendMessage(m_wnd, WM_PROGRESS_GETPOS, 0, 0));
  }
}

bool ProgressSteps::BeginUnit(int i) {
  if (m_wnd == nullptr) return true;
  if (ProgressCancelled(m_wnd)) return false;
  if (m_units <= 0) return true;
  // 64-bit product: the quotient is the same as in 32 bits wherever that one
  // does not overflow.
  const long long advance = (static_cast<long long>(i) + 1) * m_span / m_units;
  const long long position = m_base + advance;
  SendMessage(m_wnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(position), 0);
  return true;
}
