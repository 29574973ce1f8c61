/*
 * Records the most recently constructed application object in a function-local static, so
 * AfxGetApp can find it. The object also counts nested wait-cursor requests, and CWaitCursor
 * drives that count through whichever object is current.
 */
#include "platform/app.h"

#include "platform/cursor.h"

namespace {

CWinApp*& CurrentApp() {
  static CWinApp* app = nullptr;
  return app;
}

}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { CurrentApp() = this; }

CWinApp::~CWinApp() {
  if (CurrentApp() == this) CurrentApp() = nullptr;
}

CWinApp* AfxGetApp() { return CurrentApp(); }

void AfxEnableControlContainer() {}

void CWinApp::DoWaitCursor(int code) {
  if (code > 0) {
    if (m_waitCursorCount++ == 0) m_restoreCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    return;
  }
  if (code < 0) {
    // An End without a matching Begin is ignored, so the count never goes below zero.
    if (m_waitCursorCount == 0) return;
    if (--m_waitCursorCount == 0) SetCursor(m_restoreCursor);
    return;
  }
  if (m_waitCursorCount > 0) SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

CWaitCursor::CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}

void CWaitCursor::Restore() {
  if (CWinApp* app = AfxGetApp()) app->RestoreWaitCursor();
}
