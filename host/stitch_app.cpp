#include "host/stitch_app.h"

#include "dialogs/stitch_button.h"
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
    theApp.InitInstance();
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
  // The Panorama dialog comes with its own code; until then there is never
  // one to destroy here.
  return CWinApp::ExitInstance();
}

CStitchApp& TheStitchApp() { return theApp; }

AFX_MODULE_STATE* RivozaModuleState() {
  static AFX_MODULE_STATE state{RivozaResourceInstance(), RivozaResourceInstance(), nullptr};
  return &state;
}
