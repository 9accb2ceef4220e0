// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/system_error.h"
#include "runtime/wide_text.h"
#include "tools/writable_path.h"

namespace orvantis::tool {

// Windows keeps the file's own refusal in its read-only attribute; what its
// access lists refuse shows at the write, which a check does not make.
std::string WhyNotWritable(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return SystemErrorText(static_cast<int>(GetLastError()));
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return "the file is read-only";
  }
  return "";
}

}  // namespace orvantis::tool
