// SPDX-License-Identifier: MIT
#include "tools/commands.h"

#include <ctype.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "dialogue/program_services.h"
#include "identifier/guid.h"
#include "identifier/stored_guid.h"
#include "runtime/code_page.h"
#include "runtime/replace_file.h"
#include "runtime/try_finally.h"
#include "store/connect.h"
#include "store/data_source.h"
#include "store/data_source_kinds.h"
#include "store/file_system.h"
#include "tools/data_source_text.h"
#include "tools/directory_path.h"
#include "tools/json.h"
#include "tools/kind_options.h"
#include "tools/new_source.h"
#include "tools/same_definition.h"
#include "tools/target_file.h"

namespace orvantis::tool {

namespace {

// "a, b, c and d".
std::string Enumeration(const std::vector<std::string>& items, const std::string& last_joint) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " " + last_joint + " " : ", ";
    text += items[i];
  }
  return text;
}

std::string Quoted(const AddOption& option) { return std::string("'--") + option.name + "'"; }

// The options that a data source of `chosen`'s kind does not take: --create
// beside a server's, a setting that its kind does not take.
void RefuseOptionsNotOf(const KindOption& chosen, const CommandLine& line) {
  if (!chosen.kind->folder && line.Has(kCreateOption)) {
    std::vector<std::string> folders;
    for (const KindOption& option : KindOptions()) {
      if (option.kind->folder && BuiltHere(*option.kind)) folders.push_back(Quoted(*option.option));
    }
    throw UsageError(std::string("option '--") + kCreateOption + "' goes with " +
                     Enumeration(folders, "or") + " only");
  }
  for (const OptionalSetting* setting : OptionalSettings()) {
    if (line.Has(setting->key) && !Takes(*chosen.kind, *setting)) {
      throw UsageError(std::string("option '--") + setting->key + "' goes with " +
                       setting->goes_with + " only");
    }
  }
}

// The folder's value: its normalised absolute path, refused before --create
// makes anything.
std::string FolderValue(const KindOption& chosen, const CommandLine& line) {
  const std::string& given = line.Value(chosen.option->name);
  std::string cwd = CurrentDirectory();
  CheckValue(chosen.option->setting, LexicalAbsolutePath(given, cwd));
  return NormalisedDirectory(given, cwd, line.Has(kCreateOption));
}

// The data source that `chosen` adds, its settings checked to come back from
// the file as written and, by its engine, to be kept at all.
NewSource SourceOf(const KindOption& chosen, const std::string& name, const CommandLine& line) {
  RefuseOptionsNotOf(chosen, line);
  const AddOption& option = *chosen.option;
  DataSource source;
  source.name = name;
  source.type = chosen.kind->type;
  source.Set(option.setting,
             chosen.kind->folder ? FolderValue(chosen, line) : line.Value(option.name));
  for (const OptionalSetting* setting : chosen.kind->optional) {
    if (setting != nullptr && line.Has(setting->key))
      source.Set(setting->key, line.Value(setting->key));
  }
  CheckSettingsToKeep(source);
  NewSource added = {
      source, {"type = " + source.type}, option.shown + source.Setting(option.setting)};
  for (const DataSourceSetting& setting : source.settings) {
    CheckValue(setting.key, setting.value);
    added.settings.push_back(setting.key + " = " + setting.value);
  }
  return added;
}

NewSource NewSettings(const std::string& name, const CommandLine& line) {
  // An option of a kind that this build lacks is answered before anything
  // else, so that a user's habit from another system gets an answer.
  for (const KindOption& option : KindOptions()) {
    if (line.Has(option.option->name) && !BuiltHere(*option.kind)) {
      throw UsageError(std::string("option '--") + option.option->name +
                       "' is not available on this system: " + option.kind->add_instead);
    }
  }
  std::vector<const KindOption*> given;
  std::vector<std::string> quoted, usages;
  for (const KindOption& option : KindOptions()) {
    if (!BuiltHere(*option.kind)) continue;
    if (line.Has(option.option->name)) given.push_back(&option);
    quoted.push_back(Quoted(*option.option));
    usages.push_back(std::string("--") + option.option->name + " " + option.option->value);
  }
  if (given.size() > 1) {
    throw UsageError("options " + Enumeration(quoted, "and") + " exclude each other");
  }
  if (given.empty()) throw UsageError("'add' needs " + Enumeration(usages, "or"));
  return SourceOf(*given[0], name, line);
}

// The settings of `source` that its kind declares, as `show` lists them: a
// folder's path even when empty, the others where they have a value.
std::vector<DataSourceSetting> ShownSettings(const DataSource& source) {
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  if (kind == nullptr) return {};
  std::vector<const char*> keys;
  for (const WhereSetting& where : kind->where) {
    if (where.key != nullptr) keys.push_back(where.key);
  }
  for (const OptionalSetting* setting : kind->optional) {
    if (setting != nullptr) keys.push_back(setting->key);
  }
  std::vector<DataSourceSetting> shown;
  for (const char* key : keys) {
    if (kind->folder ? source.Has(key) : !source.Setting(key).empty()) {
      shown.push_back({key, source.Setting(key)});
    }
  }
  return shown;
}

// What the GUID table holds, as `show` tells it.
struct TableContent {
  std::string state;  // absent, empty, blank or guid
  std::string guid;   // for a GUID

  std::string Text() const {
    if (state == "guid") return "GUID " + guid;
    if (state == "blank") return "first record's Data is blank";
    return state;
  }
};

// Read as a run reads it, without ever storing a first record.
TableContent ReadTableContent(const DataSource& source) {
  NullGuidCause cause;
  std::optional<Guid> stored = ReadStoredGuid(ProgramEngineServices(), &cause, source.name);
  if (cause == NullGuidCause::kNoTable) return {"absent", ""};
  if (!stored) return {"empty", ""};
  if (cause == NullGuidCause::kBlankValue) return {"blank", ""};
  return {"guid", GuidToText(*stored)};
}

std::string ShowJson(const DataSource& source, const TableContent& content) {
  JsonObject settings;
  for (const DataSourceSetting& setting : ShownSettings(source)) {
    settings.Add(setting.key, setting.value);
  }
  JsonObject table;
  table.Add("name", "scid.db").Add("state", content.state);
  if (content.state == "guid") table.Add("guid", content.guid);
  return JsonObject()
      .Add("name", source.name)
      .Add("type", source.type)
      .AddJson("settings", settings.Text())
      .Add("defined_in", source.defined_in)
      .AddJson("table", table.Text())
      .Text();
}

// The definition of `name` in `file` alone.
std::optional<DataSource> DefinedIn(const std::string& file, const std::string& name) {
  for (DataSource& source : ReadDataSourceFile({file, false})) {
    if (SameName(source.name, name)) return source;
  }
  return std::nullopt;
}

// `text` with the section of `defined` made `added`, one setting at a time,
// so that its comments stay and so does its deadline where the new kind takes
// one.
std::string Replaced(std::string text, const DataSource& defined, const DataSource& added) {
  auto edit = [&](const std::string& key, const std::optional<std::string>& value) {
    text = WithSetting(text, defined.name, key, value).value_or(text);
  };
  edit("type", added.type);
  for (const DataSourceSetting& setting : defined.settings) {
    if (!added.Has(setting.key)) edit(setting.key, std::nullopt);
  }
  for (const DataSourceSetting& setting : added.settings) edit(setting.key, setting.value);
  const DataSourceKind* kind = FindDataSourceKind(added.type);
  if (kind != nullptr && kind->folder) edit("deadline", std::nullopt);
  return text;
}

}  // namespace

int List(const CommandLine& line) {
  std::map<std::string, std::string> winners;  // by name in lower case: the file that defines it
  std::vector<std::string> listed;
  for (const DataSourceFile& file : DataSourceFiles()) {
    for (const DataSource& source : ReadDataSourceFile(file)) {
      std::string key = source.name;
      for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      auto [winner, first] = winners.emplace(key, source.defined_in);
      const DataSourceKind* kind = FindDataSourceKind(source.type);
      std::string where = kind != nullptr ? WhereText(*kind, source) : "";
      if (line.Has(kJsonOption)) {
        JsonObject object;
        object.Add("name", source.name)
            .Add("type", source.type)
            .Add("where", where)
            .Add("defined_in", source.defined_in);
        if (!first) object.Add("hidden_by", winner->second);
        listed.push_back(object.Text());
        continue;
      }
      std::cout << source.name << "\t" << source.type << "\t" << where << "\t" << source.defined_in;
      // The first file that defines a name wins; a later definition is shown
      // so that an administrator sees why it has no effect.
      if (!first) std::cout << "\thidden by " << winner->second;
      std::cout << "\n";
    }
  }
  if (line.Has(kJsonOption)) std::cout << JsonArray(listed) << "\n";
  return 0;
}

int Add(const CommandLine& line) {
  const std::string& name = line.operands[0];
  if (name.empty() || name.find_first_of("[]\r\n;#=") != std::string::npos) {
    throw UsageError("not a data source name: '" + name + "'");
  }
  FileToChange file = ChosenFile(line);
  std::optional<DataSource> defined = DefinedIn(file.path, name);
  NewSource added = NewSettings(name, line);
  std::string text = ReadFileToChange(file.path);
  if (!defined) {
    WriteFileToChange(file, WithSection(text, name, added.settings));
    std::cout << "Added data source '" << name << "' (" << added.shown << ") to " << file.path
              << "\n";
    return 0;
  }
  std::string difference = DefinitionDifference(*defined, added.source);
  const std::string already =
      "Data source '" + defined->name + "' is already defined in " + file.path;
  if (difference.empty()) {
    std::cout << already << ", the same\n";
    return 0;
  }
  if (!line.Has(kReplaceOption)) {
    throw Exception(already + " otherwise: " + difference + " (--replace replaces it)");
  }
  WriteFileToChange(file, Replaced(text, *defined, added.source));
  std::cout << "Replaced data source '" << defined->name << "' (" << added.shown << ") in "
            << file.path << "\n";
  return 0;
}

int Remove(const CommandLine& line) {
  const std::string& name = line.operands[0];
  FileToChange file = ChosenFile(line);
  std::optional<std::string> kept = WithoutSection(ReadFileToChange(file.path), name);
  if (!kept) throw Exception("Data source '" + name + "' is not defined in " + file.path);
  WriteFileToChange(file, *kept);
  std::cout << "Removed data source '" << name << "' from " << file.path << "\n";
  return 0;
}

int Show(const CommandLine& line) {
  DataSource source = LookUpDataSource(line.operands[0]);
  if (line.Has(kJsonOption)) {
    std::cout << ShowJson(source, ReadTableContent(source)) << "\n";
    return 0;
  }
  // The settings come before the table is reached, so that they are shown
  // where reaching it fails.
  std::cout << "name: " << source.name << "\ntype: " << source.type << "\n";
  for (const DataSourceSetting& setting : ShownSettings(source)) {
    std::cout << setting.key << ": " << setting.value << "\n";
  }
  std::cout << "defined in: " << source.defined_in << "\n";
  std::cout << "table scid.db: " << ReadTableContent(source).Text() << "\n";
  return 0;
}

}  // namespace orvantis::tool
