// SPDX-License-Identifier: MIT
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/system_error.h"
#include "tools/writable_path.h"

namespace orvantis::tool {

// The effective user and its capabilities decide, as they do for the write
// itself (a root whose DAC override is dropped is refused here too).
std::string WhyNotWritable(const std::string& path) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return "";
  return SystemErrorText(errno);
}

}  // namespace orvantis::tool
