// SPDX-License-Identifier: MIT
#include <stdlib.h>
#include <string.h>

#include <optional>

#include "installation.h"
#include "runtime/home_folder.h"
#include "store/data_source.h"

namespace orvantis {

std::string NamedDataSourceFile() {
  const char* only = getenv("ORVANTIS_DATASOURCES");
  return only == nullptr ? "" : only;
}

// ${XDG_CONFIG_HOME:-~/.config}/orvantis/, then the system's file. The XDG
// rules ignore a relative XDG_CONFIG_HOME; without a home folder there is no
// user's file at all (never one under "/").
std::vector<std::string> DefaultDataSourceFiles() {
  std::vector<std::string> files;
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    files.push_back(std::string(config) + "/orvantis/datasources.ini");
  } else if (std::optional<std::string> home = HomeFolder()) {
    files.push_back(*home + (home->back() == '/' ? "" : "/") + ".config/orvantis/datasources.ini");
  }
  files.push_back(SystemDataSourceFile());
  return files;
}

// As PGSYSCONFDIR and ODBCSYSINI do for their peers: a folder named by the
// environment stands in for the installation's, so that a test or a second
// installation has a system's file of its own.
std::string SystemDataSourceFile() {
  const char* folder = getenv("ORVANTIS_SYSCONFDIR");
  if (folder == nullptr || folder[0] == '\0') return kSystemDataSourceFile;
  return std::string(folder) + (folder[strlen(folder) - 1] == '/' ? "" : "/") + "datasources.ini";
}

}  // namespace orvantis
