// SPDX-License-Identifier: MIT
// Named data sources, read from INI files as database driver managers do: the
// file named by $ORVANTIS_DATASOURCES alone when it is set, otherwise the user's
// file and then the system's (DefaultDataSourceFiles); the first file that
// defines a name wins.
// Section names are data source names, matched without regard to case.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/deadline.h"

namespace orvantis {

// A data source's setting, as its kind declares it (data_source_kinds.h):
// the key in lower case, the value as given (a folder's path resolved against
// the file that names it). Never a password.
struct DataSourceSetting {
  std::string key;
  std::string value;
};

struct DataSource {
  std::string name;                         // as the file spells it
  std::string type;                         // upper case: a kind's (data_source_kinds.h)
  std::vector<DataSourceSetting> settings;  // in the order given
  std::string defined_in;                   // the file that defines it
  int defined_at_line = 0;                  // the line of its [section]; 0 outside a file
  // The bound of all of a run's waits: for the server, or for another
  // program's lock on a table file (kTableFileDeadline when a folder's data
  // source does not give one).
  std::chrono::milliseconds deadline = kDefaultDeadline;

  // The value of the setting `key`; empty when it is not given.
  const std::string& Setting(std::string_view key) const;
  bool Has(std::string_view key) const;
  // Gives the setting `key` the value, in its place or at the end.
  void Set(std::string_view key, std::string value);
};

// A data-source file is a few lines; anything larger is no such file (a
// device, a log written to the wrong place) and is not read into memory.
inline constexpr std::size_t kMaxDataSourceFileSize = 1 << 20;

// The name of the [section] that `line` of a data-source file opens; nothing
// for a line that opens none. Blanks before the bracket do not count (an
// indented line is refused by the program, but the tool still removes it), nor
// does a UTF-8 byte-order mark at the start of the file's first line.
std::optional<std::string> SectionHeaderName(std::string_view line, bool first_line);

// The system's places for data-source files, the user's first:
// ${XDG_CONFIG_HOME:-~/.config}/orvantis/ and /etc/orvantis/ on POSIX,
// %APPDATA%\Orvantis\ and %PROGRAMDATA%\Orvantis\ on Windows.
std::vector<std::string> DefaultDataSourceFiles();
// The system's file, the last of DefaultDataSourceFiles: on POSIX in the
// folder $ORVANTIS_SYSCONFDIR where it is set, else in the installation's
// SYSCONFDIR/orvantis; "" where the system gives no place.
std::string SystemDataSourceFile();
// The file that $ORVANTIS_DATASOURCES names; "" when it is not set.
std::string NamedDataSourceFile();

// The files to read, in order, and whether each must exist.
struct DataSourceFile {
  std::string path;
  bool required;
};
std::vector<DataSourceFile> DataSourceFiles();

// The text of `file` as the program's text (data in the ANSI code page made
// UTF-8 as a whole); nothing when it is not there and need not be. A file that
// cannot be read is a failure that says why.
std::optional<std::string> ReadDataSourceText(const DataSourceFile& file);

// The file that the administrator's tool writes to.
std::string WritableDataSourceFile();

// Every data source that `text`, the content of `file`, defines, in file order;
// a line that cannot be read right (INI syntax, an indented line, a line too
// long, a name defined twice, an unknown setting) is a failure that names the
// file and the line.
std::vector<DataSource> ParseDataSourceText(const std::string& text, const DataSourceFile& file);

// Every data source that `file` defines, in file order. A file that is not there
// gives none unless it is required; a line that cannot be read is a failure that
// names the file and the line.
std::vector<DataSource> ReadDataSourceFile(const DataSourceFile& file);

// The definition of `name` in the first file that defines it, if any; each
// file read is told to the trace of `trace`, where it keeps one.
std::optional<DataSource> FindDefinedDataSource(const std::string& name,
                                                TerminalPrompts* trace = nullptr);

// The files that FindDefinedDataSource reads, for the failure of an unknown name.
std::string DataSourceFilesText();

bool SameName(const std::string& a, const std::string& b);

// A deadline as the `deadline` setting gives it: a number of seconds with at
// most three decimals ("60", "2.5"), read without the locale's decimal sign,
// from 0.1 s to a day. Nothing for any other text.
std::optional<std::chrono::milliseconds> ParseDeadline(std::string_view text);

}  // namespace orvantis
