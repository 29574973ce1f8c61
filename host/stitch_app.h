// The component's application object and module state.
//
// CStitchApp lives as long as the component is loaded. It keeps the one
// Panorama dialog, the host interface through which images are loaded and
// panoramas delivered, and the optional resource module VoveriRer.so, whose
// strings, templates and menus replace the built-in ones when it loads.
#pragma once

#include "host/component_environment.h"
#include "host/host_extensions.h"
#include "host/host_interface.h"
#include "platform/app.h"
#include "platform/resource.h"

class CStitchDlg;

class CStitchApp : public CWinApp {
 public:
  CStitchApp();

  // Loads the resource module when it can and installs the environment
  // that stitches run in.
  BOOL InitInstance() override;
  // Frees the resource module and destroys a dialog that is still open.
  int ExitInstance() override;

  CStitchDlg* m_pDialog = nullptr;            // the one Panorama dialog, or null
  RUZUdazuvUvarurade* m_pHost = nullptr;      // from the latest opening; never cleared
  HINSTANCE m_hResources = nullptr;           // VoveriRer.so when it loaded
  bool m_started = false;                     // InitInstance succeeded when the module loaded
  HostExtensions m_extensions;                // what the host declared; kept until unloaded

 private:
  ComponentStitchEnvironment m_environment;
};

// The component's application object.
CStitchApp& TheStitchApp();

// The component's module state: its own resources, and the resource module
// in front of them when it loaded. Exported functions run under it.
AFX_MODULE_STATE* RivozaModuleState();

// The file name of the optional resource module.
inline constexpr const char* kResourceModuleName = "VoveriRer.so";
