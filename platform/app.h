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

  const char* m_pszAppName;
};

// The application object constructed most recently and not yet destroyed.
CWinApp* AfxGetApp();

// Lets dialogs host embedded controls. Our dialogs host only our own
// controls, so there is nothing to switch on; kept for the start-up order.
void AfxEnableControlContainer();
