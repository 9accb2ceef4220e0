// SPDX-License-Identifier: MIT
#include "tools/system_help.h"

namespace orvantis::tool {

// Servers are ODBC data sources here; the files are the user's and the
// machine's settings folders; the README is the documentation.
const SystemHelp& ThisSystemHelp() {
  static const SystemHelp help = {
      "in its folder, or on an ODBC data source the table scid with a 16-byte field in\n"
      "the driver's binary type. A server that asks for a password gets it from the\n"
      "login prompt on the console.\n",
      "Data sources are read from %ORVANTIS_DATASOURCES% when it is set, else from\n"
      "%APPDATA%\\Orvantis\\datasources.ini, then\n"
      "%PROGRAMDATA%\\Orvantis\\datasources.ini. The first file that defines a name\n"
      "wins. This tool writes to %ORVANTIS_DATASOURCES% when it is set, else to the\n"
      "user's file; --file and --system choose another.\n",
      "Full documentation: README.md in the package\n",
  };
  return help;
}

}  // namespace orvantis::tool
