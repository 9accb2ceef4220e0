// SPDX-License-Identifier: MIT
#include "dialogue/system_help.h"
#include "installation.h"

namespace orvantis {

// Supplies the POSIX wording of the help. The variable forms are literal text for the reader;
// nothing here expands them.
std::string DataSourceFilesHelp() {
  return std::string(
             "$ORVANTIS_DATASOURCES when it is set, else from\n"
             "${XDG_CONFIG_HOME:-~/.config}/orvantis/datasources.ini, then\n") +
         kSystemDataSourceFile;
}

std::string DocumentationHelp() { return "man orvantis-guid"; }

}  // namespace orvantis
