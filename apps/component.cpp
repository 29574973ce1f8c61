/*
 * Loads the component library at run time with dlopen and wraps its exported functions. Load picks
 * the file, resolves three required symbols and two optional ones, and keeps them only when all
 * required ones are found. Unload closes the library and clears every function pointer. The other
 * methods forward to those pointers and give an empty answer when one is absent. Describe and
 * Joins first call their export with no buffer to learn the size, then call it again to fill a
 * buffer of that size.
 */
#include "apps/component.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Rivoza.so in the lib folder beside the program's own folder, or "" when
// there is none.
std::string BesideTheProgram() {
  // The error_code overloads report failure through error instead of throwing, so a missing /proc
  // entry just falls through to the next choice.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // Two parent_path steps climb from the binary to its folder's parent: PREFIX/bin/rivoza gives
  // PREFIX/lib/ followed by the library name.
  const std::filesystem::path candidate =
      program.parent_path().parent_path() / "lib" / kRivozaLibraryName;
  return std::filesystem::exists(candidate, error) ? candidate.string() : std::string();
}

}  // namespace

LoadedComponent::~LoadedComponent() { Unload(); }

bool LoadedComponent::Load(std::string* error) {
  // A second Load keeps the library already open, even if RIVOZA_COMPONENT has changed since.
  if (m_library != nullptr) return true;
  const char* chosen = std::getenv("RIVOZA_COMPONENT");
  // An empty RIVOZA_COMPONENT counts as unset.
  std::string path = chosen != nullptr && *chosen != '\0' ? chosen : BesideTheProgram();
  // A bare file name makes dlopen search the loader's usual paths.
  if (path.empty()) path = kRivozaLibraryName;
  // RTLD_NOW resolves all of the library's undefined symbols now, so a library that cannot link
  // fails here rather than on a later call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    *error = "cannot load the component " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  auto create = reinterpret_cast<CreateStitchDlgFunction>(dlsym(library, kCreateStitchDlgSymbol));
  auto current =
      reinterpret_cast<GetCurrentStitchDlgFunction>(dlsym(library, kGetCurrentStitchDlgSymbol));
  auto describe =
      reinterpret_cast<DescribeStitchDlgFunction>(dlsym(library, kDescribeStitchDlgSymbol));
  // On failure the library is closed and no member has been set yet, so Loaded stays false.
  if (create == nullptr || current == nullptr || describe == nullptr) {
    dlclose(library);
    *error = "the component " + path + " does not export CreateStitchDlg and GetCurrentStitchDlg";
    return false;
  }
  m_library = library;
  m_path = path;
  m_create = create;
  m_current = current;
  m_describe = describe;
  // The last two exports may be missing; their pointers stay null, and SetHostExtension and Joins
  // then return false or an empty list.
  m_setExtension =
      reinterpret_cast<SetHostExtensionFunction>(dlsym(library, kSetHostExtensionSymbol));
  m_joins = reinterpret_cast<GetStitchJoinsFunction>(dlsym(library, kGetStitchJoinsSymbol));
  return true;
}

void LoadedComponent::Unload() {
  // Returns at once when nothing is loaded, so the destructor after an explicit Unload does
  // nothing. m_path is not cleared.
  if (m_library == nullptr) return;
  dlclose(m_library);
  m_library = nullptr;
  m_create = nullptr;
  m_current = nullptr;
  m_describe = nullptr;
  m_setExtension = nullptr;
  m_joins = nullptr;
}

HWND LoadedComponent::Open(const std::vector<std::string>& paths, RUZUdazuvUvarurade* host) {
  // The count goes to the export as a short, so more than SHRT_MAX (32767) paths return null
  // without calling it. An empty list passes a null array with count 0.
  if (m_create == nullptr || paths.size() > SHRT_MAX) return nullptr;
  std::vector<const char*> pointers;
  pointers.reserve(paths.size());
  for (const std::string& path : paths) pointers.push_back(path.c_str());
  return m_create(static_cast<short>(pointers.size()),
                  pointers.empty() ? nullptr : pointers.data(), host);
}

HWND LoadedComponent::Current() const { return m_current != nullptr ? m_current() : nullptr; }

bool LoadedComponent::SetHostExtension(const std::string& name, long long value) {
  // Only a return of exactly 1 counts as accepted.
  return m_setExtension != nullptr && m_setExtension(name.c_str(), value) == 1;
}

std::string LoadedComponent::Describe() const {
  if (m_describe == nullptr) return "null";
  // The first call gives the text length without its terminator. For a length of 12, a 13-byte
  // buffer is filled and then cut back to 12 characters.
  const int length = m_describe(nullptr, 0);
  if (length <= 0) return "null";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  m_describe(text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::vector<RivozaJoinInfo> LoadedComponent::Joins() const {
  if (m_joins == nullptr) return {};
  const int count = m_joins(nullptr, 0);
  if (count <= 0) return {};
  std::vector<RivozaJoinInfo> joins(static_cast<std::size_t>(count));
  const int copied = m_joins(joins.data(), count);
  // The clamp keeps a bad return from growing the vector or going negative: -1 gives an empty
  // list, and 7 with a count of 5 keeps 5.
  joins.resize(static_cast<std::size_t>(std::clamp(copied, 0, count)));
  return joins;
}
