// Resources and module state.
//
// A module's resources (string table, dialog templates, menus) are C++ data
// described by a ResourceTable. A module is either linked in and registered
// (RegisterResourceModule) or a shared library loaded by name (LoadLibrary)
// that exports the table through the function named kResourceTableSymbol.
// Both give an HINSTANCE; lookups take one.
//
// The module state says whose resources are current: the module's own
// (instance handle) and the one lookups try first (resource handle), which a
// component switches to a separate resource module when it has one. The
// Afx... lookups try the resource handle and fall back on the instance
// handle, so a resource module that lacks an entry does not lose it. Exported
// functions of a component switch the current state with CModuleStateGuard.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/types.h"

struct DialogTemplate;  // platform/templates.h
struct MenuTemplate;    // platform/templates.h

struct StringResource {
  UINT id;
  const char* text;  // UTF-8
};

struct DialogResource {
  UINT id;
  const DialogTemplate* dialog;
};

struct MenuResource {
  UINT id;
  const MenuTemplate* menu;
};

// One image of an icon group, drawn as text: pixels holds width x height
// characters, top row first, each naming a colour of the palette. The
// palette is a list of "c=RRGGBB" entries separated by spaces; '.' is always
// transparent.
struct IconImage {
  short width;
  short height;
  const char* palette;
  const char* pixels;
};

struct IconResource {
  UINT id;
  std::span<const IconImage> images;  // the sizes of the group
};

// Bumped whenever the layout of the resource data changes, so that a module
// built against another layout is refused instead of misread.
constexpr int kResourceTableVersion = 2;

struct ResourceTable {
  int version = kResourceTableVersion;
  const char* moduleName = "";
  std::span<const StringResource> strings;
  std::span<const DialogResource> dialogs;
  std::span<const MenuResource> menus;
  std::span<const IconResource> icons;
};

// A resource module is a shared library that exports, with C linkage,
//   const ResourceTable* RivozaResourceTable();
constexpr const char* kResourceTableSymbol = "RivozaResourceTable";
using ResourceTableFunction = const ResourceTable* (*)();

// Registers a table that is linked into the program. Registering the same
// table again gives the same handle. Such modules are never unloaded.
HINSTANCE RegisterResourceModule(const ResourceTable* table);

// Loads a resource module with dlopen's standard search order. A name without
// a file extension gets ".so". Null when the library is absent, does not
// export a table, or has a table of another layout version; none of that is
// an error.
HINSTANCE LoadLibrary(const char* name);

// Unloads a module from LoadLibrary; its handle is never valid again.
// Registered (linked-in) modules are not unloaded. False for an unknown handle.
BOOL FreeLibrary(HINSTANCE module);

// The table of a live module, or null.
const ResourceTable* GetResourceTable(HINSTANCE module);

// Lookups in one module; null (or 0) when the module or the entry is missing.
const char* FindStringResource(HINSTANCE module, UINT id);
const DialogTemplate* FindDialogResource(HINSTANCE module, UINT id);
const MenuTemplate* FindMenuResource(HINSTANCE module, UINT id);
const IconResource* FindIconResource(HINSTANCE module, UINT id);
// Copies string id into buffer (at most maxCount - 1 bytes and a terminator);
// returns the bytes copied, 0 when there is no such string.
int LoadString(HINSTANCE module, UINT id, char* buffer, int maxCount);

struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle = nullptr;  // the module's own resources
  HINSTANCE m_hCurrentResourceHandle = nullptr;  // where lookups look first
  const char* m_lpszCurrentAppName = nullptr;    // caption of AfxMessageBox
};

// The state in effect now; the program's own state unless a guard switched.
AFX_MODULE_STATE* AfxGetModuleState();
// The program's own state, whatever is in effect.
AFX_MODULE_STATE* AfxGetAppModuleState();

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);

// Makes a module state current for its lifetime and restores the previous
// one afterwards. Exported functions of a component open with one.
class CModuleStateGuard {
 public:
  explicit CModuleStateGuard(AFX_MODULE_STATE* state);
  ~CModuleStateGuard();
  CModuleStateGuard(const CModuleStateGuard&) = delete;
  CModuleStateGuard& operator=(const CModuleStateGuard&) = delete;

 private:
  AFX_MODULE_STATE* m_previous;
};

// Lookups in the current module state: the resource handle first, then the
// instance handle.
std::string AfxLoadString(UINT id);  // "" when there is no such string
const DialogTemplate* AfxFindDialogTemplate(UINT id);
const MenuTemplate* AfxFindMenuTemplate(UINT id);

// String id of the current module state with every "%1" replaced by arg
// (inserted as it is; a "%1" inside arg is not replaced again).
void AfxFormatString1(std::string& text, UINT id, const char* arg);

// The application name of the current state; else the name of its instance
// module; else "".
std::string AfxGetAppName();
