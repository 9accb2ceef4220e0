// SPDX-License-Identifier: MIT
#include "dialogue/information_options.h"

#include <string_view>

#include "dialogue/system_help.h"
#include "runtime/line_breaks.h"
#include "runtime/version_text.h"

namespace orvantis {

namespace {

// Decides from the command line alone whether the program prints something instead of running the
// dialogue. Both tests accept exactly one argument, compared byte for byte, so a misspelt or
// additional argument matches neither and the dialogue runs. Help and version texts are built in
// full with plain line feeds, then converted to the system's line breaks in one step.
std::string Help() {
  // The literals merge into one; std::string around them makes each + below join text.
  return std::string(
             "Usage: orvantis-guid [--print | --help | --version]\n"
             "Show the GUID that identifies this installation, and offer to copy it to the\n"
             "clipboard and to save it to a text file.\n"
             "\n"
             "The GUID is kept in the table scid.db of the data source Orvantis; the first\n"
             "run that finds the table empty stores a fresh one there. The two questions are\n"
             "answered on standard input (Y or y is yes); then Enter closes the program.\n"
             "\n"
             "      --print    write only the GUID and a line break on standard output,\n"
             "                 with no questions; a failure goes to standard error\n"
             "      --help     display this help and exit\n"
             "      --version  output version information and exit\n"
             "Any other command line is ignored.\n"
             "\n"
             "Data sources are read from ") +
         DataSourceFilesHelp() +
         "; orvantis-datasource sets them up.\n"
         "\n"
         "Exit status: 0, also after a failure that the program reported; 1 when a\n"
         "failure escaped the dialogue.\n"
         "With --print: 0 when the GUID was printed; 1 on a failure (nothing printed);\n"
         "3 when the null GUID was printed because no GUID is stored (no table scid.db,\n"
         "or its first record's Data is blank) or no fresh GUID could be made.\n"
         "\n"
         "Full documentation: " +
         DocumentationHelp() + "\n";
}

}  // namespace

// argc counts the program's name too, so 2 means one argument: "--print --help" gives 3 and is not
// a print request.
bool PrintRequested(int argc, const char* const argv[]) {
  return argc == 2 && std::string_view(argv[1]) == "--print";
}

std::optional<std::string> InformationRequested(int argc, const char* const argv[]) {
  // Checked before argv[1] is read, which need not be a string when no argument was given.
  if (argc != 2) return std::nullopt;
  std::string_view argument = argv[1];
  if (argument == "--help") return WithSystemLineBreaks(Help());
  if (argument == "--version") return WithSystemLineBreaks(VersionText("orvantis-guid"));
  // A sole --print ends here as well, so the caller has to ask PrintRequested separately.
  return std::nullopt;
}

}  // namespace orvantis
