// SPDX-License-Identifier: MIT
#include "tools/usage.h"

#include <map>

#include "store/data_source_kinds.h"
#include "tools/system_help.h"

namespace orvantis::tool {

namespace {

// The help's lines on POSTGRESQL data sources, where the build has that kind;
// empty where it has not.
struct PostgresqlHelp {
  // ToolHelp() puts this between the --dir and the ODBC entries. Like the two fields below, it
  // ends in a line break when filled, so an empty one leaves no gap between its neighbours.
  std::string tool;         // the tool's help: its `add`
  std::string add_usage;    // `add --help`: its usage line
  std::string add_options;  // `add --help`: its option
};

const PostgresqlHelp& ThePostgresqlHelp() {
  // The lambda runs once, on the first call, so whether the kind is present is settled then for
  // the rest of the run.
  static const PostgresqlHelp help = [] {
    const DataSourceKind* kind = FindDataSourceKind("POSTGRESQL");
    // The null test must come first, as BuiltHere() takes the dereferenced kind. Either failure
    // gives three empty strings, which callers can append without a test of their own.
    if (kind == nullptr || !BuiltHere(*kind)) return PostgresqlHelp{};
    // Filled by position: tool, add_usage, add_options. All are strings, so a swapped pair would
    // still compile and print in the wrong place.
    return PostgresqlHelp{
        "  add NAME --postgresql CONNECTION [--user USER]\n"
        "                       add a POSTGRESQL data source: a database server\n",
        "  or:  orvantis-datasource add NAME --postgresql CONNECTION [--user USER]\n",
        "      --postgresql=CONNECTION\n"
        "                       a POSTGRESQL data source: libpq keywords or a URI,\n"
        "                       never a password (~/.pgpass, a service file or the\n"
        "                       login prompt gives it)\n"};
  }();
  return help;
}

const std::map<std::string, std::string>& CommandHelps() {
  const SystemHelp& system = ThisSystemHelp();
  // Built on the first call, not at program start, so the texts it takes from ThisSystemHelp() and
  // ThePostgresqlHelp() are ready whatever order the source files are initialised in. The keys are
  // the command words that CommandHelp() looks up; a command without an entry here gets empty
  // help.
  static const std::map<std::string, std::string> helps = {
      {"list",
       "Usage: orvantis-datasource list\n"
       "List every data source: its name, type, folder or connection, and the file\n"
       "that defines it, separated by tabs.\n"},
      {"show",
       "Usage: orvantis-datasource show NAME\n"
       "Show the settings of data source NAME and what its GUID table scid.db holds.\n"},
      {"add",
       std::string("Usage: orvantis-datasource add NAME --dir PATH [--create]\n") +
           ThePostgresqlHelp().add_usage +
           "  or:  orvantis-datasource add NAME --odbc-dsn DSN [--user USER]\n"
           "  or:  orvantis-datasource add NAME --odbc CONNECTION [--user USER]\n"
           "Add data source NAME to the file that this tool writes.\n"
           "\n"
           "      --dir=PATH       a STANDARD data source: a folder of table files, kept as\n"
           "                       its normalised absolute path\n"
           "      --create         make the folder PATH when it does not exist\n" +
           ThePostgresqlHelp().add_options +
           "      --odbc-dsn=DSN   an ODBC data source: a DSN of the ODBC driver manager\n"
           "      --odbc=CONNECTION\n"
           "                       an ODBC data source: a connection string (DRIVER=...),\n"
           "                       never a password\n"
           "      --user=USER      the user name shown in the login prompt\n"},
      {"remove",
       "Usage: orvantis-datasource remove NAME\n"
       "Remove data source NAME from the file that this tool writes.\n"},
      {"create-table",
       std::string(
           "Usage: orvantis-datasource create-table NAME\n"
           "Create an empty GUID table in data source NAME: the SQLite table file scid.db\n") +
           system.create_table_servers},
  };
  return helps;
}

}  // namespace

std::string ToolHelp() {
  const SystemHelp& system = ThisSystemHelp();
  // Put together anew on each call from fixed text and the parts that vary by system and build.
  // system.files ends its own last line, so the "\n" after it makes the blank line before "Exit
  // status"; a text without that ending would lose the gap.
  return std::string(
             "Usage: orvantis-datasource COMMAND [OPTION]... [NAME]\n"
             "Set up the named data sources of orvantis-guid.\n"
             "\n"
             "Commands:\n"
             "  list                 list the data sources and the file that defines each\n"
             "  show NAME            show a data source's settings and its GUID table\n"
             "  add NAME --dir PATH [--create]\n"
             "                       add a STANDARD data source: a folder of table files\n") +
         ThePostgresqlHelp().tool +
         "  add NAME --odbc-dsn DSN | --odbc CONNECTION [--user USER]\n"
         "                       add an ODBC data source: any database with an ODBC driver\n"
         "  remove NAME          remove a data source\n"
         "  create-table NAME    create an empty GUID table in a data source\n"
         "\n"
         "Options go before or after the command's words, as --opt=value or\n"
         "--opt value; '--' ends them.\n"
         "      --help           display this help and exit\n"
         "      --version        output version information and exit\n"
         "Run 'orvantis-datasource COMMAND --help' for a command's options.\n"
         "\n" +
         system.files +
         "\n"
         "Exit status: 0 if OK, 1 if the command failed, 2 for a wrong command line.\n"
         "\n" +
         system.documentation;
}

std::string CommandHelp(const std::string& command) {
  // The match is exact and case-sensitive: "list" finds its text, while "List" and an empty word
  // find nothing. Unlike operator[], find() adds no entry for an unknown word and works on the
  // const map.
  auto found = CommandHelps().find(command);
  // Comparing with a second call's end() is valid because each call returns the same static map.
  // The caller gets a copy, so changing it leaves the stored text as it was.
  return found == CommandHelps().end() ? "" : found->second;
}

}  // namespace orvantis::tool
