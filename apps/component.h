// The component as the reference host loads it: Rivoza.so through dlopen,
// its exported functions looked up by their symbols, and nothing else of
// it. Unloading the library (the destructor) ends the component, which
// closes a dialog that is still open.
#pragma once

#include <string>
#include <vector>

#include "host/rivoza_diagnostics.h"
#include "host/rivoza_exports.h"
#include "platform/types.h"

class LoadedComponent {
 public:
  LoadedComponent() = default;
  LoadedComponent(const LoadedComponent&) = delete;
  LoadedComponent& operator=(const LoadedComponent&) = delete;
  ~LoadedComponent();

  // Loads the library: the file named by the environment variable
  // RIVOZA_COMPONENT when it is set, else Rivoza.so in the lib folder beside
  // the program's folder (as the build and the installation lay them out),
  // else Rivoza.so by the loader's search. False with a reason when it
  // cannot be loaded or lacks an export.
  bool Load(std::string* error);
  bool Loaded() const { return m_library != nullptr; }
  // Unloads the library now.
  void Unload();

  // The exports. Open passes the paths as CreateStitchDlg's list (at most
  // 32767 of them); null when the dialog could not be made or the component
  // could not start.
  HWND Open(const std::vector<std::string>& paths, RUZUdazuvUvarurade* host);
  HWND Current() const;
  // SetHostExtension: true when the component took the value. False also
  // from a component that has no such export (one older than it).
  bool SetHostExtension(const std::string& name, long long value);
  // DescribeStitchDlg's JSON text ("null" without a dialog).
  std::string Describe() const;
  // The joins of the open dialog's latest stitch (none without a dialog, or
  // from a component without the diagnostics export).
  std::vector<RivozaJoinInfo> Joins() const;

  // The file that was loaded.
  const std::string& Path() const { return m_path; }

 private:
  void* m_library = nullptr;
  std::string m_path;
  CreateStitchDlgFunction m_create = nullptr;
  GetCurrentStitchDlgFunction m_current = nullptr;
  DescribeStitchDlgFunction m_describe = nullptr;
  SetHostExtensionFunction m_setExtension = nullptr;  // null when not exported
  GetStitchJoinsFunction m_joins = nullptr;  // optional
};
