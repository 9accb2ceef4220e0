// SPDX-License-Identifier: MIT
#include "tools/same_definition.h"

#include <vector>

#include "store/data_source_kinds.h"
#include "tools/directory_path.h"

namespace orvantis::tool {

namespace {

std::string Shown(const std::string& value) { return value.empty() ? "not set" : value; }

// Every key that either definition gives, in the order of the file's, then
// the new one's.
std::vector<std::string> KeysOf(const DataSource& a, const DataSource& b) {
  std::vector<std::string> keys;
  for (const DataSource* source : {&a, &b}) {
    for (const DataSourceSetting& setting : source->settings) {
      bool known = false;
      for (const std::string& key : keys) known = known || key == setting.key;
      if (!known) keys.push_back(setting.key);
    }
  }
  return keys;
}

// The value as the definitions are compared: a folder's path normalised by
// its letters, as `add` keeps it.
std::string Compared(const DataSource& source, const std::string& key) {
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  const std::string& value = source.Setting(key);
  if (kind == nullptr || !kind->folder || key != kind->where[0].key || value.empty()) return value;
  return LexicalAbsolutePath(value, CurrentDirectory());
}

}  // namespace

std::string DefinitionDifference(const DataSource& defined, const DataSource& added) {
  std::string differences;
  auto differ = [&](const std::string& what, const std::string& there, const std::string& here) {
    differences += (differences.empty() ? "" : "; ") + what + " is " + Shown(there) + " there, " +
                   Shown(here) + " here";
  };
  if (defined.type != added.type) {
    differ("the type", defined.type, added.type);
    return differences;  // the settings of two kinds say different things
  }
  for (const std::string& key : KeysOf(defined, added)) {
    std::string there = Compared(defined, key), here = Compared(added, key);
    if (there != here) differ("the " + key, there, here);
  }
  return differences;
}

}  // namespace orvantis::tool
