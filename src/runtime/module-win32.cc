// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/exception.h"
#include "runtime/filled_text.h"
#include "runtime/module_file.h"
#include "runtime/system_error.h"
#include "runtime/wide_text.h"

namespace orvantis {

namespace {

// GetModuleFileNameW says only that it cut the name short, not how long it is.
std::wstring ExecutablePath() {
  return FilledText([](wchar_t* buffer, unsigned long size) {
           return GetModuleFileNameW(nullptr, buffer, size);
         })
      .value_or(L"");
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

std::string ModuleFilePath(const ModuleFile& module) {
  return ModuleDirectory() + "\\" + module.name + ".dll";
}

// The module's library is in the module itself on Windows: no package to
// name. libpq, whose libraries would start GnuTLS, is not built here.
OpenedModule OpenModuleFile(const ModuleFile& module, const char* symbol) {
  const std::wstring wide_path = ModuleFolder() + L"\\" + WideText(module.name) + L".dll";
  const std::string path = NarrowText(wide_path);
  // By full path, and the libraries it needs from its own folder and the
  // system's: never a search that the current directory could answer.
  HMODULE handle =
      LoadLibraryExW(wide_path.c_str(), nullptr,
                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (handle == nullptr) {
    throw Exception("Cannot load module " + path + ": " +
                    SystemErrorText(static_cast<int>(GetLastError())));
  }
  return {path, reinterpret_cast<OrvModuleEntry>(
                    reinterpret_cast<void*>(GetProcAddress(handle, symbol)))};
}

}  // namespace orvantis
