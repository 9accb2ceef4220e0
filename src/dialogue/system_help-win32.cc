// SPDX-License-Identifier: MIT
#include "dialogue/system_help.h"

namespace orvantis {

// The user's and the machine's settings folders; Windows has no manual pages,
// and the README comes with the program.
std::string DataSourceFilesHelp() {
  return "%ORVANTIS_DATASOURCES% when it is set, else from\n"
         "%APPDATA%\\Orvantis\\datasources.ini, then\n"
         "%PROGRAMDATA%\\Orvantis\\datasources.ini";
}

std::string DocumentationHelp() { return "README.md in the package"; }

}  // namespace orvantis
