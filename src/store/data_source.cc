// SPDX-License-Identifier: MIT
#include "store/data_source.h"

#include <ini.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/code_page.h"
#include "runtime/exception.h"
#include "runtime/visible_text.h"
#include "store/data_source_kinds.h"
#include "store/file_system.h"

namespace orvantis {

namespace {

// The parser's line buffer, newline and terminating zero included.
constexpr std::size_t kMaxLine = INI_MAX_LINE;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A relative path is relative to the folder of the file that names it; an
// empty one stays empty (the current directory).
std::string ResolvePath(const std::string& path, const std::string& file) {
  if (path.empty() || IsAbsolutePath(path)) return path;
  return JoinPath(DirectoryPart(file), path);
}

}  // namespace

std::optional<std::chrono::milliseconds> ParseDeadline(std::string_view text) {
  long long ms = 0;
  int decimals = -1;
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && decimals < 3 && ms < 100'000'000) {
      ms = ms * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (text.empty() || text == "." || text.back() == '.') return std::nullopt;
  for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d) ms *= 10;
  if (ms < 100 || ms > 86'400'000) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

struct ParseState {
  ParseState(const DataSourceFile& f, const std::string& t) : file(&f), text(&t) {}

  const DataSourceFile* file;
  const std::string* text;
  std::size_t read_at = 0;  // the reader's place in `text`
  int line = 0;             // the line that the reader gave last
  int header_line = 0;      // the last line that starts a [section]
  int section_line = 0;     // the header line of the section being filled
  std::vector<DataSource> sources;
  std::vector<int> source_lines;                                   // the header line of each
  std::vector<std::vector<std::pair<std::string, int>>> settings;  // of each, with its line
  std::string problem;  // the first problem beyond the INI syntax
  int problem_line = 0;
  std::exception_ptr failure;  // raised in the callback, rethrown after the parser returns
};

// libinih's reader: one line of the text per call, counted, so that the
// callback knows where it is.
extern "C" char* ReadTextLine(char* buffer, int size, void* stream) {
  auto* state = static_cast<ParseState*>(stream);
  const std::string& text = *state->text;
  if (state->read_at >= text.size() || size < 2) return nullptr;
  std::size_t end = text.find('\n', state->read_at);
  end = end == std::string::npos ? text.size() : end + 1;
  std::size_t length = std::min(end - state->read_at, static_cast<std::size_t>(size - 1));
  memcpy(buffer, text.data() + state->read_at, length);
  buffer[length] = '\0';
  state->read_at += length;
  ++state->line;
  if (SectionHeaderName(std::string_view(buffer, length), state->line == 1)) {
    state->header_line = state->line;
  }
  return buffer;
}

int Refuse(ParseState* state, std::string why) {
  if (state->problem.empty()) {
    state->problem = std::move(why);
    state->problem_line = state->line;
  }
  return 0;
}

std::string BothLines(int first, int second) {
  return "lines " + std::to_string(first) + " and " + std::to_string(second) + ": ";
}

// The data source that a setting in `section` belongs to; a new one where a
// [section] line began since the last setting. A name that an earlier
// [section] of the file defined is refused with both lines.
DataSource* SectionFor(ParseState* state, const char* section) {
  if (!state->sources.empty() && state->section_line == state->header_line) {
    return &state->sources.back();
  }
  for (std::size_t i = 0; i < state->sources.size(); ++i) {
    if (strcasecmp(state->sources[i].name.c_str(), section) == 0) {
      Refuse(state, BothLines(state->source_lines[i], state->header_line) + "data source " +
                        VisibleQuoted(section) + " is defined twice");
      return nullptr;
    }
  }
  DataSource source;
  source.name = section;
  source.defined_in = state->file->path;
  source.defined_at_line = state->header_line;
  state->sources.push_back(source);
  state->source_lines.push_back(state->header_line);
  state->settings.emplace_back();
  state->section_line = state->header_line;
  return &state->sources.back();
}

int TakeSetting(ParseState* state, const char* section, const char* key, const char* value) {
  if (*section == '\0') return Refuse(state, "a setting outside any [section]");
  DataSource* source = SectionFor(state, section);
  if (source == nullptr) return 0;
  for (const auto& [earlier, line] : state->settings.back()) {
    if (strcasecmp(earlier.c_str(), key) == 0) {
      return Refuse(state, BothLines(line, state->line) + "setting " + VisibleQuoted(key) +
                               " is given twice in data source " + VisibleQuoted(section));
    }
  }
  state->settings.back().emplace_back(key, state->line);
  const std::string lower = Lower(key);
  if (lower == "type") {
    source->type = Upper(value);
  } else if (IsKindSetting(lower)) {
    source->settings.push_back({lower, value});
  } else if (lower == "deadline") {
    std::optional<std::chrono::milliseconds> deadline = ParseDeadline(value);
    if (!deadline) {
      return Refuse(state, "setting " + VisibleQuoted(key) +
                               " is a number of seconds from 0.1 to 86400, such as 60 or 2.5");
    }
    source->deadline = *deadline;
  } else if (lower == "password") {
    return Refuse(state, "passwords are never kept in this file");
  } else {
    return Refuse(state, "unknown setting " + VisibleQuoted(key));
  }
  return 1;
}

// libinih's callback: a zero return marks the line as bad. Nothing may unwind
// through the parser (C code is on the stack): a failure is held and raised
// once it has returned.
extern "C" int OnKey(void* user, const char* section, const char* key, const char* value) {
  auto* state = static_cast<ParseState*>(user);
  if (state->failure) return 0;
  try {
    return TakeSetting(state, section, key, value);
  } catch (...) {
    state->failure = std::current_exception();
    return 0;
  }
}

bool HasSetting(const ParseState& state, std::size_t i, const char* key) {
  for (const auto& setting : state.settings[i]) {
    if (strcasecmp(setting.first.c_str(), key) == 0) return true;
  }
  return false;
}

// What the kind of data source needs (data_source_kinds.h); "" when the data
// source has it. A folder's path is resolved against the file that names it.
std::string Check(ParseState& state, std::size_t i) {
  DataSource& source = state.sources[i];
  std::string name = VisibleQuoted(source.name);
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  if (kind == nullptr && source.type.empty()) return "data source " + name + " has no type";
  if (kind == nullptr) {
    return "data source " + name + " has the unknown type " + VisibleQuoted(source.type);
  }
  const char* setting = kind->where[0].key;
  const char* other = kind->where[1].key;
  if (other != nullptr) {
    if (source.Setting(setting).empty() == source.Setting(other).empty()) {
      return "data source " + name + " needs either a " + setting + " or a " + other;
    }
  } else if (kind->folder ? !source.Has(setting) : source.Setting(setting).empty()) {
    return "data source " + name + " has no " + setting;
  }
  if (kind->folder) source.Set(setting, ResolvePath(source.Setting(setting), state.file->path));
  if (kind->folder && !HasSetting(state, i, "deadline")) source.deadline = kTableFileDeadline;
  return "";
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The first line that the parser would misread, with why: a line longer than
// its buffer (it would be read as two, the first part's value cut short), or
// an indented line (it would be taken as the continuation of the value
// above). 0 when there is none.
int PreScan(const std::string& text, std::string* why) {
  int line = 1;
  for (std::size_t start = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string_view content(text.data() + start,
                             (end == std::string::npos ? text.size() : end) - start);
    if (next - start > kMaxLine - 1) {
      *why = "longer than " + std::to_string(kMaxLine - 1) + " characters";
      return line;
    }
    if (line == 1 && content.starts_with(kByteOrderMark)) content.remove_prefix(3);
    std::size_t first = 0;
    while (first < content.size() && IsBlank(content[first])) ++first;
    bool blank = first == content.size();
    bool comment = !blank && (content[first] == ';' || content[first] == '#');
    if (first > 0 && !blank && !comment) {
      *why = "an indented line (settings and [sections] start at the beginning of a line)";
      return line;
    }
    if (end == std::string::npos) break;
    start = next;
  }
  return 0;
}

[[noreturn]] void FailAtLine(const DataSourceFile& file, const std::string& where,
                             const std::string& why) {
  throw EDBEngineError("Data source file " + file.path + ", " + where + why);
}

}  // namespace

const std::string& DataSource::Setting(std::string_view key) const {
  static const std::string kNone;
  for (const DataSourceSetting& setting : settings) {
    if (setting.key == key) return setting.value;
  }
  return kNone;
}

bool DataSource::Has(std::string_view key) const {
  for (const DataSourceSetting& setting : settings) {
    if (setting.key == key) return true;
  }
  return false;
}

void DataSource::Set(std::string_view key, std::string value) {
  for (DataSourceSetting& setting : settings) {
    if (setting.key == key) {
      setting.value = std::move(value);
      return;
    }
  }
  settings.push_back({std::string(key), std::move(value)});
}

std::optional<std::string> SectionHeaderName(std::string_view line, bool first_line) {
  if (first_line && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  // As the parser reads a line: blanks before the bracket do not count.
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  if (!line.starts_with('[')) return std::nullopt;
  std::string_view::size_type close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(1, close - 1));
}

std::optional<std::string> ReadDataSourceText(const DataSourceFile& file) {
  bool missing = false;
  std::string why;
  std::optional<std::string> text =
      ReadWholeFile(file.path, kMaxDataSourceFileSize, &missing, &why);
  if (text) return TextFromFile(std::move(*text));
  if (missing && !file.required) return text;
  throw EDBEngineError("Cannot read the data source file " + file.path + ": " + why);
}

bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::vector<DataSourceFile> DataSourceFiles() {
  if (std::string only = NamedDataSourceFile(); !only.empty()) return {{only, true}};
  std::vector<DataSourceFile> files;
  for (const std::string& path : DefaultDataSourceFiles()) files.push_back({path, false});
  return files;
}

std::string WritableDataSourceFile() {
  std::vector<DataSourceFile> files = DataSourceFiles();
  if (files.empty()) throw EDBEngineError("No place for a data source file is known");
  return files.front().path;
}

std::vector<DataSource> ParseDataSourceText(const std::string& text, const DataSourceFile& file) {
  if (text.find('\0') != std::string::npos) {
    throw EDBEngineError("Data source file " + file.path + " is not a text file");
  }
  std::string scan_problem;
  int scan_line = PreScan(text, &scan_problem);
  ParseState state(file, text);
  int bad_line = ini_parse_stream(ReadTextLine, &state, OnKey, &state);
  if (state.failure) std::rethrow_exception(state.failure);
  // The lines before a misread one are read right: the first problem wins.
  if (scan_line != 0 && (bad_line <= 0 || scan_line <= bad_line)) {
    FailAtLine(file, "line " + std::to_string(scan_line) + ": ", scan_problem);
  }
  if (bad_line < 0) throw std::bad_alloc();
  if (bad_line != 0) {
    if (state.problem.empty() || state.problem_line != bad_line) {
      FailAtLine(file, "line " + std::to_string(bad_line) + ": ",
                 "not a setting, a [section] or a comment");
    }
    // A problem found with two lines names both itself.
    bool names_lines = state.problem.starts_with("lines ");
    FailAtLine(file, names_lines ? "" : "line " + std::to_string(bad_line) + ": ", state.problem);
  }
  for (std::size_t i = 0; i < state.sources.size(); ++i) {
    std::string problem = Check(state, i);
    if (!problem.empty()) throw EDBEngineError("Data source file " + file.path + ": " + problem);
  }
  return state.sources;
}

std::vector<DataSource> ReadDataSourceFile(const DataSourceFile& file) {
  std::optional<std::string> text = ReadDataSourceText(file);
  if (!text) return {};
  return ParseDataSourceText(*text, file);
}

std::optional<DataSource> FindDefinedDataSource(const std::string& name, TerminalPrompts* trace) {
  for (const DataSourceFile& file : DataSourceFiles()) {
    auto read = [&] { return "data-source file " + VisibleText(file.path); };
    std::optional<std::string> text = ReadDataSourceText(file);
    if (!text) {
      TraceStep(trace, [&] { return read() + ": not there"; });
      continue;
    }
    for (DataSource& source : ParseDataSourceText(*text, file)) {
      if (!SameName(source.name, name)) continue;
      TraceStep(trace, [&] {
        return read() + ", line " + std::to_string(source.defined_at_line) + ": defines " +
               VisibleQuoted(source.name) + ", of type " + source.type;
      });
      return source;
    }
    TraceStep(trace, [&] { return read() + ": read, does not define " + VisibleQuoted(name); });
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
