// SPDX-License-Identifier: MIT
#include <stdlib.h>

#include "store/data_source.h"

namespace orvantis {

namespace {

std::string FileIn(const char* folder_variable) {
  const char* folder = getenv(folder_variable);
  if (folder == nullptr || *folder == '\0') return "";
  return std::string(folder) + "\\Orvantis\\datasources.ini";
}

}  // namespace

// The user's roaming settings, then the machine's: where the system keeps
// each program's settings for a user and for everyone.
std::vector<std::string> DefaultDataSourceFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"APPDATA", "PROGRAMDATA"}) {
    std::string file = FileIn(folder);
    if (!file.empty()) files.push_back(file);
  }
  return files;
}

}  // namespace orvantis
