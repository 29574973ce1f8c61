/*
 * Keeps a process-wide registry of resource tables under integer module handles. The tables are
 * either linked into the program or read from shared libraries opened with dlopen. Strings,
 * dialogs, menus and icons are found by id with a linear search, and the first matching entry
 * wins. The Afx functions resolve through the current AFX_MODULE_STATE: CModuleStateGuard swaps
 * that state for a scope and restores it, and lookups try the state's resource handle before its
 * instance handle. A handle is only a registry key, so a freed or unknown handle finds nothing.
 */
#include "platform/resource.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct Module {
  // A null library marks a linked-in table, which FreeLibrary refuses to release.
  const ResourceTable* table = nullptr;
  void* library = nullptr;  // dlopen handle; null for a linked-in table
};

struct ModuleRegistry {
  std::map<std::uintptr_t, Module> modules;
  // Module handles live in their own range and are never reused.
  std::uintptr_t nextHandle = 0x10000;
};

ModuleRegistry& Registry() {
  // Built on the first call, so the registry exists before any module is added.
  static ModuleRegistry registry;
  return registry;
}

HINSTANCE ToHandle(std::uintptr_t key) { return reinterpret_cast<HINSTANCE>(key); }

const Module* FindModule(HINSTANCE module) {
  const auto& modules = Registry().modules;
  auto it = modules.find(reinterpret_cast<std::uintptr_t>(module));
  return it == modules.end() ? nullptr : &it->second;
}

HINSTANCE AddModule(const ResourceTable* table, void* library) {
  ModuleRegistry& registry = Registry();
  // The first module gets 0x10000 and the next 0x10001. The counter only grows, so keys that have
  // been erased are not handed out again.
  const std::uintptr_t key = registry.nextHandle++;
  registry.modules.emplace(key, Module{table, library});
  return ToHandle(key);
}

// Appends .so only when the last path component has no dot. 'ext' becomes 'ext.so', and
// 'lib.v2/ext' also gains .so because its dot is in a directory, while 'ext.dat' stays as it is.
std::string LibraryFileName(const char* name) {
  std::string file = name;
  const std::size_t slash = file.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (file.find('.', base) == std::string::npos) file += ".so";
  return file;
}

AFX_MODULE_STATE& AppState() {
  static AFX_MODULE_STATE state;
  return state;
}

AFX_MODULE_STATE*& CurrentState() {
  // Returned by reference so that CModuleStateGuard can repoint it. It starts at the application's
  // state.
  static AFX_MODULE_STATE* current = &AppState();
  return current;
}

// The two modules that Afx lookups try, in order.
template <typename T, typename Find>
T LookUpCurrent(UINT id, Find find) {
  const AFX_MODULE_STATE* state = AfxGetModuleState();
  if (T found = find(state->m_hCurrentResourceHandle, id)) return found;
  // When the two handles are the same module, it is not searched a second time.
  if (state->m_hCurrentInstanceHandle != state->m_hCurrentResourceHandle) {
    return find(state->m_hCurrentInstanceHandle, id);
  }
  return T{};
}

}  // namespace

HINSTANCE RegisterResourceModule(const ResourceTable* table) {
  // A table with a different version is rejected with null. Registering the same linked-in table
  // again returns its first handle.
  if (table == nullptr || table->version != kResourceTableVersion) return nullptr;
  for (const auto& [key, module] : Registry().modules) {
    if (module.table == table && module.library == nullptr) return ToHandle(key);
  }
  return AddModule(table, nullptr);
}

HINSTANCE LoadLibrary(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  const std::string file = LibraryFileName(name);
  // RTLD_NOW resolves every symbol while loading, so an unresolved symbol makes the load fail
  // here. RTLD_LOCAL keeps the library's symbols out of later symbol lookups.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto tableFunction =
      reinterpret_cast<ResourceTableFunction>(dlsym(library, kResourceTableSymbol));
  const ResourceTable* table = tableFunction != nullptr ? tableFunction() : nullptr;
  // A library without the table symbol, with a null table, or with another version is closed again
  // and yields null.
  if (table == nullptr || table->version != kResourceTableVersion) {
    dlclose(library);
    return nullptr;
  }
  return AddModule(table, library);
}

BOOL FreeLibrary(HINSTANCE module) {
  auto& modules = Registry().modules;
  auto it = modules.find(reinterpret_cast<std::uintptr_t>(module));
  // Only modules opened by LoadLibrary can be freed. Handles of linked-in tables return FALSE and
  // stay registered.
  if (it == modules.end() || it->second.library == nullptr) return FALSE;
  void* library = it->second.library;
  // The entry is erased before dlclose, so the registry never holds a table from a closed library.
  modules.erase(it);
  dlclose(library);
  return TRUE;
}

const ResourceTable* GetResourceTable(HINSTANCE module) {
  const Module* found = FindModule(module);
  return found == nullptr ? nullptr : found->table;
}

const char* FindStringResource(HINSTANCE module, UINT id) {
  const ResourceTable* table = GetResourceTable(module);
  if (table == nullptr) return nullptr;
  for (const StringResource& entry : table->strings) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

const DialogTemplate* FindDialogResource(HINSTANCE module, UINT id) {
  const ResourceTable* table = GetResourceTable(module);
  if (table == nullptr) return nullptr;
  for (const DialogResource& entry : table->dialogs) {
    if (entry.id == id) return entry.dialog;
  }
  return nullptr;
}

const MenuTemplate* FindMenuResource(HINSTANCE module, UINT id) {
  const ResourceTable* table = GetResourceTable(module);
  if (table == nullptr) return nullptr;
  for (const MenuResource& entry : table->menus) {
    if (entry.id == id) return entry.menu;
  }
  return nullptr;
}

const IconResource* FindIconResource(HINSTANCE module, UINT id) {
  const ResourceTable* table = GetResourceTable(module);
  if (table == nullptr) return nullptr;
  for (const IconResource& entry : table->icons) {
    // The result points into the table itself, not to a copy.
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

int LoadString(HINSTANCE module, UINT id, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  buffer[0] = '\0';
  const char* text = FindStringResource(module, id);
  if (text == nullptr) return 0;
  // At most maxCount - 1 characters are copied and the buffer is always terminated: 'Hello' with
  // maxCount 4 writes 'Hel' and returns 3. A missing id also returns 0, with the buffer left
  // empty.
  const std::size_t count = std::min(std::strlen(text), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, text, count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

AFX_MODULE_STATE* AfxGetModuleState() { return CurrentState(); }

AFX_MODULE_STATE* AfxGetAppModuleState() { return &AppState(); }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE module) {
  AfxGetModuleState()->m_hCurrentResourceHandle = module;
}

CModuleStateGuard::CModuleStateGuard(AFX_MODULE_STATE* state) : m_previous(CurrentState()) {
  // A null state keeps the current one, and the saved state is still restored on destruction.
  if (state != nullptr) CurrentState() = state;
}

CModuleStateGuard::~CModuleStateGuard() { CurrentState() = m_previous; }

std::string AfxLoadString(UINT id) {
  const char* text = LookUpCurrent<const char*>(id, FindStringResource);
  return text != nullptr ? std::string(text) : std::string();
}

const DialogTemplate* AfxFindDialogTemplate(UINT id) {
  return LookUpCurrent<const DialogTemplate*>(id, FindDialogResource);
}

const MenuTemplate* AfxFindMenuTemplate(UINT id) {
  return LookUpCurrent<const MenuTemplate*>(id, FindMenuResource);
}

std::string AfxGetAppName() {
  const AFX_MODULE_STATE* state = AfxGetModuleState();
  // An explicit application name comes first. Otherwise the instance module's table name is used,
  // and failing that an empty string.
  if (state->m_lpszCurrentAppName != nullptr) return state->m_lpszCurrentAppName;
  const ResourceTable* table = GetResourceTable(state->m_hCurrentInstanceHandle);
  return table != nullptr && table->moduleName != nullptr ? table->moduleName : "";
}

// Only the format is searched, so a %1 inside arg stays as it is. 'Open %1?' with arg 'a.txt'
// gives 'Open a.txt?'. An unknown id leaves text empty.
void AfxFormatString1(std::string& text, UINT id, const char* arg) {
  const std::string format = AfxLoadString(id);
  const std::string insert = arg != nullptr ? arg : "";
  text.clear();
  std::size_t from = 0;
  for (std::size_t at = format.find("%1"); at != std::string::npos;
       at = format.find("%1", from)) {
    text.append(format, from, at - from);
    text += insert;
    from = at + 2;
  }
  text.append(format, from, std::string::npos);
}
