// SPDX-License-Identifier: MIT
#include "store/data_source_kinds.h"

namespace orvantis {

// Looks up kinds in the constant table and settings by name; both compare case exactly, so a type
// must come in upper case, as the parser stores it.
const DataSourceKind* FindDataSourceKind(std::string_view type) {
  for (const DataSourceKind& kind : kDataSourceKinds) {
    if (type == kind.type) return &kind;
  }
  return nullptr;
}

bool BuiltHere(const DataSourceKind& kind) { return (kind.systems & kThisSystem) != 0; }

const std::string& SettingOf(const DataSource& source, std::string_view setting) {
  // Static, since the function returns a reference.
  static const std::string kNone;
  if (setting == "path") return source.path;
  if (setting == "connection") return source.connection;
  if (setting == "dsn") return source.dsn;
  if (setting == "user") return source.user;
  return kNone;
}

}  // namespace orvantis
