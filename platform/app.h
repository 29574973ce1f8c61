// The application object of a program or component module.
//
// Each module has one CWinApp-derived object, a static object constructed
// when the module is loaded. The module's start-up code runs InitInstance
// once the object exists and ExitInstance when the module goes.
#pragma once

#include "platform/types.h"

class CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  // The wait cursor while long work runs. Begin shows it (the first of
  // nested calls keeps the cursor that was there), End takes one level away
  // and restores the kept cursor at the last; Restore shows it again after a
  // box or dialog changed the cursor while work goes on.
  void BeginWaitCursor() { DoWaitCursor(1); }
  void EndWaitCursor() { DoWaitCursor(-1); }
  void RestoreWaitCursor() { DoWaitCursor(0); }
  virtual void DoWaitCursor(int code);

  const char* m_pszAppName;

 private:
  int m_waitCursorCount = 0;
  HCURSOR m_restoreCursor = nullptr;
};

// The wait cursor for the lifetime of the object, through the application
// object (nothing when there is none).
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

// The application object constructed most recently and not yet destroyed.
CWinApp* AfxGetApp();

// Lets dialogs host embedded controls. Our dialogs host only our own
// controls, so there is nothing to switch on; kept for the start-up order.
void AfxEnableControlContainer();
