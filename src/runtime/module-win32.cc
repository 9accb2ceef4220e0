#include <windows.h>

#include <cstring>

#include "runtime/exception.h"
#include "runtime/module.h"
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

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  std::string code = "error " + std::to_string(error);
  return message.empty() ? code : NarrowText(message) + " (" + code + ")";
}

}  // namespace

// The modules sit beside the executable on Windows, as its DLLs do.
std::string ModuleDirectory() {
  std::wstring exe = ExecutablePath();
  std::wstring::size_type slash = exe.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "." : NarrowText(exe.substr(0, slash));
}

const ModuleHeader* LoadModuleEntry(const std::string& file, const char* symbol,
                                    const std::string& package) {
  std::string path = ModuleDirectory() + "\\" + file;
  // By full path, and the libraries it needs from its own folder and the
  // system's: never a search that the current directory could answer. Never
  // freed: code of a failure that is still on its way may live there.
  HMODULE module = LoadLibraryExW(
      WideText(path).c_str(), nullptr,
      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    throw Exception("Cannot load module " + path + " (it needs " + package +
                    "): " + SystemMessage(GetLastError()));
  }
  using EntryFunction = const ModuleHeader* (*)();
  auto entry = reinterpret_cast<EntryFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, symbol)));
  const ModuleHeader* header = entry != nullptr ? entry() : nullptr;
  if (header == nullptr || header->interface_version != kModuleInterfaceVersion ||
      std::strcmp(header->build_id, kBuildId) != 0) {
    throw Exception("Module " + path + " does not belong to this build of the program");
  }
  return header;
}

}  // namespace orvantis
