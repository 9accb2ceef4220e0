// SPDX-License-Identifier: MIT
#include "dialogue/information_options.h"

#include "dialogue/system_help.h"
#include "runtime/line_breaks.h"
#include "runtime/version_text.h"

namespace orvantis {

namespace {

// Nothing ties this text to the parser, so the two must be changed together: the option names
// repeat kOptions in command_line.cc, the bounds 0.1 to 86400 also stand in that table's message
// for a refused --deadline, and exit status 2 is kUsageError. The first literal is wrapped in
// std::string so that each + after it appends to a string; two bare literals cannot be added. The
// data-source files and the documentation's place come from system_help.h, so their wording stays
// out of this text. Lines are wrapped by hand and end in a bare "\n", which HelpText() passes on
// for conversion.
std::string Help() {
  return std::string(
             "Usage: orvantis-guid [--print] [--deadline=SECONDS] [--verbose]\n"
             "  or:  orvantis-guid --help | --version\n"
             "Show the GUID that identifies this installation, and offer to copy it to the\n"
             "clipboard and to save it to a text file.\n"
             "\n"
             "The GUID is kept in the table scid.db of the data source Orvantis; the first\n"
             "run that finds the table empty stores a fresh one there. The two questions are\n"
             "answered on standard input (Y or y is yes); then Enter closes the program.\n"
             "\n"
             "      --print             write only the GUID and a line break on standard\n"
             "                          output, with no questions; a failure, and why the\n"
             "                          null GUID was printed, go to standard error\n"
             "      --deadline=SECONDS  bound every wait (for a database server: connecting,\n"
             "                          a full or refusing server, a lock, synchronous\n"
             "                          standbys; for a table file: another program's lock)\n"
             "                          by SECONDS, from 0.1 to 86400, instead of the data\n"
             "                          source's deadline\n"
             "      --verbose           write every step to standard error, with the time\n"
             "                          since the start: the data-source file and line,\n"
             "                          the module, each host and its answer, each wait\n"
             "                          and retry, the outcome; never a password\n"
             "      --help              display this help and exit\n"
             "      --version           output version information and exit\n"
             "\n"
             "Data sources are read from ") +
         DataSourceFilesHelp() +
         "; orvantis-datasource sets them up.\n"
         "\n"
         "Exit status: 0, also after a failure that the program reported; 1 when a\n"
         "failure escaped the dialogue; 2 when the command line cannot be taken.\n"
         "With --print: 0 when the GUID was printed; 1 on a failure that waiting will\n"
         "not cure (the definition, privileges, the table's shape), with nothing printed;\n"
         "3 when the null GUID was printed because no GUID is stored (no table scid.db,\n"
         "or its first record's Data is blank) or no fresh GUID could be made;\n"
         "4 on a failure that waiting might cure, with nothing printed: the deadline\n"
         "ended a wait for a server that refused, was full or did not answer, or for\n"
         "a lock.\n"
         "\n"
         "Full documentation: " +
         DocumentationHelp() + "\n";
}

}  // namespace

// The line breaks are handled last, over the assembled text, so that breaks inside the two
// inserted parts go through the same step as those written in Help().
std::string HelpText() { return WithSystemLineBreaks(Help()); }

// The program's name is a literal here as well as in Help() and UsageErrorText(), so a new name
// has to be put in all three.
std::string VersionInformation() { return WithSystemLineBreaks(VersionText("orvantis-guid")); }

}  // namespace orvantis
