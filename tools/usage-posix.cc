// SPDX-License-Identifier: MIT
#include "installation.h"
#include "tools/system_help.h"

namespace orvantis::tool {

// Builds the texts on the first call and returns the same object from then on, so the reference
// stays valid until the program exits.
const SystemHelp& ThisSystemHelp() {
  // The first text starts in mid-sentence because CommandHelps puts it after "the SQLite table
  // file scid.db". `files` is joined at run time around kSystemDataSourceFile.
  static const SystemHelp help = {
      "in its folder, the table scid in a server's search path, or on an ODBC data\n"
      "source the table scid with a 16-byte field in the driver's binary type. A server that\n"
      "asks for a password gets it from the login prompt on the terminal.\n",
      std::string("Data sources are read from $ORVANTIS_DATASOURCES when it is set, else from\n"
                  "${XDG_CONFIG_HOME:-~/.config}/orvantis/datasources.ini, then\n") +
          kSystemDataSourceFile +
          " (in $ORVANTIS_SYSCONFDIR\nwhen it is set).\n"
          "The first file that defines a name wins. This tool writes to\n"
          "$ORVANTIS_DATASOURCES when it is set, else to the user's file;\n"
          "--file and --system choose another.\n",
      "Full documentation: man orvantis-datasource\n",
  };
  return help;
}

}  // namespace orvantis::tool
