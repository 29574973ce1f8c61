#include "host/stitch_app.h"

#include "dialogs/stitch_dlg.h"
#include "engine/stitch_services.h"
#include "platform/window.h"
#include "resources/rivoza_resources.h"

namespace {

CStitchApp theApp;

// The module's start-up and shut-down around the application object, as the
// class library does for a loaded component: InitInstance once the object
// exists, ExitInstance when the module goes.
struct ModuleLifetime {
  ModuleLifetime() {
    CModuleStateGuard guard(RivozaModuleState());
    theApp.m_started = theApp.InitInstance() != FALSE;
  }
  ~ModuleLifetime() {
    CModuleStateGuard guard(RivozaModuleState());
    theApp.ExitInstance();
  }
} lifetime;

}  // namespace

CStitchApp::CStitchApp() : CWinApp(nullptr) {}

BOOL CStitchApp::InitInstance() {
  AfxEnableControlContainer();
  m_hResources = LoadLibrary(kResourceModuleName);
  if (m_hResources != nullptr) AfxSetResourceHandle(m_hResources);
  SetStitchEnvironment(&m_environment);
  return CWinApp::InitInstance();
}

int CStitchApp::ExitInstance() {
  if (GetStitchEnvironment() == &m_environment) SetStitchEnvironment(nullptr);
  if (m_hResources != nullptr) {
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(m_hResources);
    m_hResources = nullptr;
  }
  // An open dialog goes with the component; its DestroyWindow deletes it and
  // clears the pointer, unless its window was gone already.
  if (m_pDialog != nullptr) m_pDialog->DestroyWindow();
  if (m_pDialog != nullptr) {
    delete m_pDialog;
    m_pDialog = nullptr;
  }
  return CWinApp::ExitInstance();
}

CStitchApp& TheStitchApp() { return theApp; }

AFX_MODULE_STATE* RivozaModuleState() {
  static AFX_MODULE_STATE state{RivozaResourceInstance(), RivozaResourceInstance(), nullptr};
  return &state;
}
