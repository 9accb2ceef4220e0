// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstring>

#include "runtime/exception.h"
#include "runtime/module.h"
#include "runtime/system_error.h"
#include "runtime/wide_text.h"

namespace orvantis {

namespace {

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: try a bigger buffer
  }
}

// The modules sit beside the executable on Windows, as its DLLs do. Kept
// wide: the folder's name may hold letters that the ANSI code page lacks.
std::wstring ModuleFolder() {
  std::wstring exe = ExecutablePath();
  std::wstring::size_type slash = exe.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : exe.substr(0, slash);
}

}  // namespace

std::string ModuleDirectory() { return NarrowText(ModuleFolder()); }

// The module's library is in the module itself on Windows: no package to name.
const OrvModule& LoadModuleEntry(const std::string& name, const char* symbol, const std::string&) {
  const std::wstring wide_path = ModuleFolder() + L"\\" + WideText(name) + L".dll";
  const std::string path = NarrowText(wide_path);
  // By full path, and the libraries it needs from its own folder and the
  // system's: never a search that the current directory could answer. Never
  // freed: a module's objects live as long as the process.
  HMODULE module =
      LoadLibraryExW(wide_path.c_str(), nullptr,
                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    throw Exception("Cannot load module " + path + ": " +
                    SystemErrorText(static_cast<int>(GetLastError())));
  }
  auto entry =
      reinterpret_cast<OrvModuleEntry>(reinterpret_cast<void*>(GetProcAddress(module, symbol)));
  const OrvModule* described = entry != nullptr ? entry() : nullptr;
  if (described == nullptr || described->interface_version != ORV_INTERFACE_VERSION ||
      described->build_id == nullptr || std::strcmp(described->build_id, kBuildId) != 0 ||
      described->methods == nullptr) {
    throw Exception("Module " + path + " does not belong to this build of the program");
  }
  return *described;
}

}  // namespace orvantis
