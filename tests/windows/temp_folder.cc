// SPDX-License-Identifier: MIT
#include "temp_folder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "runtime/wide_text.h"

namespace orvantis::test {

// Gives a test its own folder and plain file access. Creating the folder is itself the check that
// the name is free: if process 42 finds "orvantis-test-42-0" taken, it tries "orvantis-test-42-1".
// Any other error throws.
TempFolder::TempFolder() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  for (unsigned attempt = 0;; ++attempt) {
    std::wstring path = std::wstring(base) + L"orvantis-test-" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = NarrowText(path);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("no test folder");
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(WideText(path_), ignored);
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps CR LF as stored, so tests can compare exact bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace orvantis::test
