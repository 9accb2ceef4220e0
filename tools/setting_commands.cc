// SPDX-License-Identifier: MIT
// `set NAME KEY=VALUE` and `unset NAME KEY`: one setting of a data source
// changed in place, held to the rules by which the program reads the file.
#include <ctype.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "store/connect.h"
#include "store/data_source.h"
#include "store/data_source_kinds.h"
#include "tools/commands.h"
#include "tools/data_source_text.h"
#include "tools/directory_path.h"
#include "tools/new_source.h"
#include "tools/target_file.h"

namespace orvantis::tool {

namespace {

constexpr const char* kDeadlineKey = "deadline";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The keys that a data source of `kind` takes besides its type.
std::vector<std::string> KeysOf(const DataSourceKind& kind) {
  std::vector<std::string> keys;
  for (const WhereSetting& where : kind.where) {
    if (where.key != nullptr) keys.push_back(where.key);
  }
  for (const OptionalSetting* setting : kind.optional) {
    if (setting != nullptr) keys.push_back(setting->key);
  }
  if (!kind.folder) keys.push_back(kDeadlineKey);
  return keys;
}

// The file, its text and the data source NAME as it defines it.
struct Definition {
  FileToChange file;
  std::string text;
  DataSource source;
  const DataSourceKind* kind = nullptr;
};

Definition DefinitionOf(const CommandLine& line) {
  Definition definition{ChosenFile(line), "", {}, nullptr};
  definition.text = ReadFileToChange(definition.file.path);
  const std::string& name = line.operands[0];
  for (DataSource& source : ParseDataSourceText(definition.text, {definition.file.path, false})) {
    if (SameName(source.name, name)) definition.source = std::move(source);
  }
  if (definition.source.name.empty()) {
    throw Exception("Data source '" + name + "' is not defined in " + definition.file.path);
  }
  definition.kind = FindDataSourceKind(definition.source.type);
  return definition;
}

// Refuses a key that a data source of this kind does not take.
void CheckKey(const Definition& definition, const std::string& key) {
  if (key == "type") {
    throw UsageError(
        "the type is not set one setting at a time: 'add NAME ... --replace' "
        "makes a data source of another type");
  }
  if (key == "password") throw UsageError("passwords are never kept in a data source file");
  std::vector<std::string> keys = KeysOf(*definition.kind);
  std::string listed;
  for (const std::string& known : keys) {
    if (known == key) return;
    listed += (listed.empty() ? "" : ", ") + known;
  }
  throw UsageError("a data source of type " + definition.source.type + " takes no setting '" + key +
                   "' (it takes " + listed + ")");
}

// The value as it is kept: a folder's path as `add` keeps it, a deadline as
// the program reads it.
std::string KeptValue(const Definition& definition, const std::string& key,
                      const std::string& value) {
  if (key == kDeadlineKey && !ParseDeadline(value)) {
    throw UsageError("the deadline is a number of seconds from 0.1 to 86400, such as 60 or 2.5: '" +
                     value + "'");
  }
  if (definition.kind->folder && key == definition.kind->where[0].key) {
    std::string cwd = CurrentDirectory();
    CheckValue(key, LexicalAbsolutePath(value, cwd));
    return NormalisedDirectory(value, cwd, false);
  }
  CheckValue(key, value);
  return value;
}

// Writes `text` once the program would read the data source from it, and its
// engine would keep its settings.
void WriteChecked(const Definition& definition, const std::string& text) {
  std::vector<DataSource> sources;
  try {
    sources = ParseDataSourceText(text, {definition.file.path, false});
  } catch (const Exception& failure) {
    throw Exception("Not changed, since the program could not read the file then: " +
                    failure.Message());
  }
  for (const DataSource& source : sources) {
    if (SameName(source.name, definition.source.name)) CheckSettingsToKeep(source);
  }
  WriteFileToChange(definition.file, text);
}

}  // namespace

int Set(const CommandLine& line) {
  const std::string& assignment = line.operands[1];
  std::string::size_type equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw UsageError("'set' needs KEY=VALUE, not '" + assignment + "'");
  }
  std::string key = Lower(assignment.substr(0, equals));
  Definition definition = DefinitionOf(line);
  CheckKey(definition, key);
  std::string value = KeptValue(definition, key, assignment.substr(equals + 1));
  WriteChecked(definition, *WithSetting(definition.text, definition.source.name, key, value));
  std::cout << "Set " << key << " = " << value << " in data source '" << definition.source.name
            << "' of " << definition.file.path << "\n";
  return 0;
}

int Unset(const CommandLine& line) {
  std::string key = Lower(line.operands[1]);
  Definition definition = DefinitionOf(line);
  CheckKey(definition, key);
  std::string text = *WithSetting(definition.text, definition.source.name, key, std::nullopt);
  const std::string where =
      " in data source '" + definition.source.name + "' of " + definition.file.path;
  if (text == definition.text) {
    std::cout << "No " << key << " is set" << where << "\n";
    return 0;
  }
  WriteChecked(definition, text);
  std::cout << "Unset " << key << where << "\n";
  return 0;
}

}  // namespace orvantis::tool
