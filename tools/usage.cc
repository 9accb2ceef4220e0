// SPDX-License-Identifier: MIT
#include "tools/usage.h"

#include <map>
#include <string_view>
#include <vector>

#include "store/data_source_kinds.h"
#include "tools/kind_options.h"
#include "tools/system_help.h"

namespace orvantis::tool {

namespace {

// Builds the help texts from fixed strings and from the tables of data source kinds, so a kind's
// summary, options and settings reach both the general help and `add --help` from one place.
// ToolHelp and CommandHelp are the ways in, and both take the system's own wording from
// ThisSystemHelp. The pieces end in their own line breaks and are joined as they are. The fixed
// lines are aligned to this column by hand, so changing the number means realigning them too.
constexpr std::size_t kHelpColumn = 23;  // where an option's help starts

// `text`'s lines, each after the help's indent.
std::string Indented(std::string_view text) {
  std::string lines;
  // "a\nb" and "a\nb\n" both give two lines, as a final line break does not start another one.
  // Empty text gives no line at all.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines += std::string(kHelpColumn, ' ') + std::string(text.substr(0, end)) + "\n";
    // The last line may lack a line break. npos must not reach the `end + 1`: it would wrap to 0,
    // remove nothing and keep the loop going forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// "      --name=VALUE     help", the help on a line of its own where the
// option is too long to leave it room.
std::string OptionHelp(const std::string& option, std::string_view help) {
  std::string head = "      --" + option;
  std::string lines = Indented(help);
  // At least two spaces must separate the option from its help. "      --file=FILE" has 17
  // characters, so it fits and gets 6 spaces; a head of 21 is the longest that fits, and one of 22
  // goes on its own line.
  if (head.size() + 2 > kHelpColumn) return head + "\n" + lines;
  // The head and its padding take the place of the first line's indent, which is cut off here.
  // `help` must not be empty: `lines` would then be shorter than the indent and substr would
  // throw.
  return head + std::string(kHelpColumn - head.size(), ' ') + lines.substr(kHelpColumn);
}

// The kinds that this build has, with their options.
std::vector<const DataSourceKind*> KindsHere() {
  std::vector<const DataSourceKind*> kinds;
  for (const DataSourceKind* kind : DataSourceKinds()) {
    // Leaves out kinds that the build lacks, so that the `add` helps do not offer them. The
    // table's order is kept and sets the order of the lines in those helps.
    if (BuiltHere(*kind)) kinds.push_back(kind);
  }
  return kinds;
}

// What follows an option that names `kind` in a usage line: " [--create]",
// " [--user USER]".
std::string OptionalPart(const DataSourceKind& kind) {
  std::string part = kind.folder ? std::string(" [--") + kCreateOption + "]" : "";
  for (const OptionalSetting* setting : kind.optional) {
    // A null entry is skipped, not taken as the end of the list, so entries after it still count.
    if (setting != nullptr) part += std::string(" [--") + setting->key + " " + setting->value + "]";
  }
  return part;
}

// The form with a space, "--name VALUE", for usage lines; AddOptionHelps writes the same option as
// "--name=VALUE".
std::string Usage(const AddOption& option) {
  return std::string("--") + option.name + " " + option.value;
}

// The tool's help on `add`: a line for each kind.
std::string AddSummaries() {
  std::string text;
  for (const DataSourceKind* kind : KindsHere()) {
    std::string options;
    for (const AddOption& option : kind->add) {
      // A kind's options are alternatives on one line: two of them give "--a A | --b B". Options
      // without a name are passed over and leave no stray separator, since that depends on the
      // text so far.
      if (option.name != nullptr) options += (options.empty() ? "" : " | ") + Usage(option);
    }
    // The summary goes below the synopsis whatever its length, unlike in OptionHelp, which tries
    // to fit both on one line.
    text += "  add NAME " + options + OptionalPart(*kind) + "\n" +
            Indented(std::string("add ") + kind->summary);
  }
  return text;
}

// `add --help`: a usage line for each option that names a kind.
std::string AddUsages() {
  std::string text;
  for (const DataSourceKind* kind : KindsHere()) {
    for (const AddOption& option : kind->add) {
      if (option.name == nullptr) continue;
      // "Usage:" and "  or: " are both six characters wide, so the commands line up. Testing for
      // empty text finds the first line even when kinds or options were skipped before it.
      text += std::string(text.empty() ? "Usage:" : "  or: ") + " orvantis-datasource add NAME " +
              Usage(option) + OptionalPart(*kind) + "\n";
    }
  }
  return text;
}

// `add --help`: its options, those of each kind in the kinds' order, then
// the settings that kinds take beyond where their data is.
std::string AddOptionHelps() {
  std::string text;
  for (const DataSourceKind* kind : KindsHere()) {
    for (const AddOption& option : kind->add) {
      if (option.name == nullptr) continue;
      text += OptionHelp(std::string(option.name) + "=" + option.value, option.help);
      // Repeated for each option of a folder kind, because the help names that option's own value.
      if (kind->folder) {
        text += OptionHelp(kCreateOption, std::string("make the folder ") + option.value +
                                              " when it does not exist");
      }
    }
  }
  // Outside the loop over the kinds, so a setting is not repeated under each kind that takes it.
  for (const OptionalSetting* setting : OptionalSettings()) {
    text += OptionHelp(std::string(setting->key) + "=" + setting->value, setting->help);
  }
  return text;
}

// The options that choose the file that a command changes.
std::string FileHelps() {
  // Shared by the helps of add, remove, set and unset, so that these commands describe the two
  // options in the same words.
  return OptionHelp("file=FILE", "change FILE instead of the file that this tool writes") +
         OptionHelp("system", "change the system's data-source file");
}

// Keyed by the command's word. The map is filled once, on the first call, and later calls return
// the same one.
const std::map<std::string, std::string>& CommandHelps() {
  const SystemHelp& system = ThisSystemHelp();
  // Entries that join pieces begin with a std::string, since two string literals cannot be added
  // with +. The create-table text stops after "scid.db" so that the system's wording can finish
  // the sentence.
  static const std::map<std::string, std::string> helps = {
      {"list",
       "Usage: orvantis-datasource list [--json]\n"
       "List every data source: its name, type, folder or connection, and the file\n"
       "that defines it, separated by tabs.\n"
       "\n"
       "      --json           give the list as one JSON document\n"},
      {"show",
       "Usage: orvantis-datasource show NAME [--json]\n"
       "Show the settings of data source NAME and what its GUID table scid.db holds.\n"
       "\n"
       "      --json           give the answer as one JSON document\n"},
      {"check",
       "Usage: orvantis-datasource check NAME [--json]\n"
       "Take every step that a run takes on data source NAME without writing anything\n"
       "and without waiting: say for each whether it holds and, where not, what is\n"
       "wrong and what to do.\n"
       "\n"
       "      --json           give the report as one JSON document\n"
       "\n"
       "Exit status: 0 if a run shows the stored GUID or stores the first one; 1 for\n"
       "the definition or the engine's module; 2 for a wrong command line; 3 if a run\n"
       "shows the null GUID (no table, a blank value); 4 if the data source cannot\n"
       "be reached now; 5 if a run fails on the table (its shape, a write refused).\n"},
      {"add", AddUsages() +
                  "Add data source NAME to the file that this tool writes. A definition that\n"
                  "is there already and the same is left as it is; one that differs is\n"
                  "refused unless --replace is given.\n"
                  "\n" +
                  AddOptionHelps() + OptionHelp("replace", "replace a definition that differs") +
                  FileHelps()},
      {"remove", std::string("Usage: orvantis-datasource remove NAME [--file FILE | --system]\n"
                             "Remove data source NAME from the file that this tool writes.\n\n") +
                     FileHelps()},
      {"set",
       std::string("Usage: orvantis-datasource set NAME KEY=VALUE [--file FILE | --system]\n"
                   "Give setting KEY of data source NAME the value VALUE: where its data is,\n"
                   "the user, or a server's deadline in seconds. The value is checked as the\n"
                   "program reads the file; the rest of the file stays as it is.\n\n") +
           FileHelps()},
      {"unset",
       std::string(
           "Usage: orvantis-datasource unset NAME KEY [--file FILE | --system]\n"
           "Remove setting KEY of data source NAME (nothing to do when it is not set).\n\n") +
           FileHelps()},
      {"create-table",
       std::string(
           "Usage: orvantis-datasource create-table NAME\n"
           "Create an empty GUID table in data source NAME: the SQLite table file scid.db\n") +
           system.create_table_servers +
           "A table that is there already with the shape that this command makes is left\n"
           "as it is (exit status 0); one of another shape is refused with what differs.\n"},
  };
  return helps;
}

}  // namespace

// Put together anew on each call, with the lines for `add` made from the kinds. The other commands
// and the options are written out by hand here, so a new one needs a line here as well as its
// entry in CommandHelps.
std::string ToolHelp() {
  const SystemHelp& system = ThisSystemHelp();
  return std::string(
             "Usage: orvantis-datasource COMMAND [OPTION]... [NAME]\n"
             "Set up the named data sources of orvantis-guid.\n"
             "\n"
             "Commands:\n"
             "  list                 list the data sources and the file that defines each\n"
             "  show NAME            show a data source's settings and its GUID table\n") +
         AddSummaries() +
         "  remove NAME          remove a data source\n"
         "  set NAME KEY=VALUE   change one setting of a data source\n"
         "  unset NAME KEY       remove one setting of a data source\n"
         "  create-table NAME    create an empty GUID table in a data source\n"
         "  check NAME           check every step that a run takes, writing nothing\n"
         "\n"
         "Options go before or after the command's words, as --opt=value or\n"
         "--opt value; '--' ends them.\n"
         "      --file=FILE      add, remove, set, unset: change FILE\n"
         "      --system         add, remove, set, unset: change the system's file\n"
         "      --replace        add: replace a definition that differs\n"
         "      --help           display this help and exit\n"
         "      --version        output version information and exit\n"
         "Run 'orvantis-datasource COMMAND --help' for a command's options.\n"
         "\n" +
         system.files +
         "\n"
         "Exit status: 0 if OK, 1 if the command failed, 2 for a wrong command line;\n"
         "'check' has statuses of its own (see 'orvantis-datasource check --help').\n"
         "\n" +
         system.documentation;
}

// Uses find because operator[] would insert and does not work on a const map. Every entry has
// text, so an empty result can only mean an unknown word; the match is exact, and "List" finds
// nothing.
std::string CommandHelp(const std::string& command) {
  auto found = CommandHelps().find(command);
  return found == CommandHelps().end() ? "" : found->second;
}

}  // namespace orvantis::tool
