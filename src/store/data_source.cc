#include "store/data_source.h"

#include <ini.h>
#include <stdlib.h>
#include <strings.h>

#include <cctype>
#include <optional>

#include "runtime/exception.h"
#include "store/file_system.h"

namespace orvantis {

namespace {

// The parser's line buffer, newline and terminating zero included.
constexpr std::size_t kMaxLine = INI_MAX_LINE;

// A relative path is relative to the folder of the file that names it; an
// empty one stays empty (the current directory).
std::string ResolvePath(const std::string& path, const std::string& file) {
  if (path.empty() || IsAbsolutePath(path)) return path;
  return JoinPath(DirectoryPart(file), path);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

struct ParseState {
  const DataSourceFile* file;
  std::vector<DataSource> sources;
  std::vector<bool> has_path;
  std::string problem;  // the first line's problem beyond the INI syntax
};

DataSource& SectionFor(ParseState* state, const char* section) {
  if (state->sources.empty() || state->sources.back().name != section) {
    DataSource source;
    source.name = section;
    source.defined_in = state->file->path;
    state->sources.push_back(source);
    state->has_path.push_back(false);
  }
  return state->sources.back();
}

// libinih's callback: a zero return marks the line as bad. Never throws (C code
// is on the stack).
int OnKey(void* user, const char* section, const char* key, const char* value) {
  auto* state = static_cast<ParseState*>(user);
  auto fail = [&](std::string why) {
    if (state->problem.empty()) state->problem = std::move(why);
    return 0;
  };
  if (*section == '\0') return fail("a setting outside any [section]");
  DataSource& source = SectionFor(state, section);
  if (strcasecmp(key, "type") == 0) {
    source.type = Upper(value);
  } else if (strcasecmp(key, "path") == 0) {
    source.path = ResolvePath(value, state->file->path);
    state->has_path.back() = true;
  } else if (strcasecmp(key, "connection") == 0) {
    source.connection = value;
  } else if (strcasecmp(key, "dsn") == 0) {
    source.dsn = value;
  } else if (strcasecmp(key, "user") == 0) {
    source.user = value;
  } else if (strcasecmp(key, "password") == 0) {
    return fail("passwords are never kept in this file");
  } else {
    return fail(std::string("unknown setting '") + key + "'");
  }
  return 1;
}

std::string Check(const ParseState& state, std::size_t i) {
  const DataSource& source = state.sources[i];
  if (source.type == "STANDARD") {
    if (!state.has_path[i]) return "data source '" + source.name + "' has no path";
  } else if (source.type == "POSTGRESQL") {
    if (source.connection.empty()) return "data source '" + source.name + "' has no connection";
  } else if (source.type == "ODBC") {
    if (source.connection.empty() == source.dsn.empty()) {
      return "data source '" + source.name + "' needs either a dsn or a connection";
    }
  } else if (source.type.empty()) {
    return "data source '" + source.name + "' has no type";
  } else {
    return "data source '" + source.name + "' has the unknown type '" + source.type + "'";
  }
  return "";
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::vector<DataSourceFile> DataSourceFiles() {
  const char* only = getenv("ORVANTIS_DATASOURCES");
  if (only != nullptr && *only != '\0') return {{only, true}};
  std::vector<DataSourceFile> files;
  for (const std::string& path : DefaultDataSourceFiles()) files.push_back({path, false});
  return files;
}

std::string WritableDataSourceFile() {
  std::vector<DataSourceFile> files = DataSourceFiles();
  if (files.empty()) throw EDBEngineError("No place for a data source file is known");
  return files.front().path;
}

namespace {

// The file's whole text; nothing when it is not there and need not be.
std::optional<std::string> ReadDefinitions(const DataSourceFile& file) {
  bool missing = false;
  std::string why;
  std::optional<std::string> text = ReadWholeFile(file.path, &missing, &why);
  if (text || (missing && !file.required)) return text;
  throw EDBEngineError("Cannot read the data source file " + file.path + ": " + why);
}

// The parser reads a longer line as two and would take the first part's value
// cut short: such a line is refused as a whole, by its own number.
int FirstTooLongLine(const std::string& text) {
  int line = 1;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::size_t length = (end == std::string::npos ? text.size() : end + 1) - start;
    if (length > kMaxLine - 1) return line;
    if (end == std::string::npos) return 0;
    start = end + 1;
    ++line;
  }
}

}  // namespace

std::vector<DataSource> ReadDataSourceFile(const DataSourceFile& file) {
  std::optional<std::string> text = ReadDefinitions(file);
  if (!text) return {};
  ParseState state{&file, {}, {}, {}};
  int bad_line = FirstTooLongLine(*text);
  if (bad_line != 0) {
    state.problem = "longer than " + std::to_string(kMaxLine - 1) + " characters";
  } else if (text->find('\0') != std::string::npos) {
    throw EDBEngineError("Data source file " + file.path + " is not a text file");
  } else {
    bad_line = ini_parse_string(text->c_str(), OnKey, &state);
  }
  if (bad_line != 0) {
    std::string why = bad_line < 0            ? "out of memory"
                      : state.problem.empty() ? "not a setting, a [section] or a comment"
                                              : state.problem;
    throw EDBEngineError("Data source file " + file.path + ", line " + std::to_string(bad_line) +
                         ": " + why);
  }
  for (std::size_t i = 0; i < state.sources.size(); ++i) {
    std::string problem = Check(state, i);
    if (!problem.empty()) throw EDBEngineError("Data source file " + file.path + ": " + problem);
  }
  return state.sources;
}

std::optional<DataSource> FindDefinedDataSource(const std::string& name) {
  for (const DataSourceFile& file : DataSourceFiles()) {
    for (DataSource& source : ReadDataSourceFile(file)) {
      if (SameName(source.name, name)) return source;
    }
  }
  return std::nullopt;
}

std::string DataSourceFilesText() {
  std::string files;
  for (const DataSourceFile& file : DataSourceFiles()) {
    files += (files.empty() ? "" : ", ") + file.path;
  }
  return files;
}

}  // namespace orvantis
