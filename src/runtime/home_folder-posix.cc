// SPDX-License-Identifier: MIT
#include "runtime/home_folder.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace orvantis {

std::optional<std::string> HomeFolder() {
  if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') return home;
  passwd entry;
  passwd* found = nullptr;
  std::string buffer(1024, '\0');
  int error;
  // ERANGE means the entry's strings did not fit: the buffer doubles from 1024 bytes up to 1 MiB,
  // then the error stands.
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // A user without an entry gives error 0 and a null `found`.
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // pw_dir points into `buffer`, so the text is copied out.
  return std::string(found->pw_dir);
}

}  // namespace orvantis
