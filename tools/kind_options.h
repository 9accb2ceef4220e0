// SPDX-License-Identifier: MIT
// The options of `add` that name a data source's kind, each with the kind
// that it adds (store/data_source_kinds.h), in the order that the help and
// the usage errors list them. Those of a kind that this build lacks are
// refused with a word on what to use instead.
#pragma once

#include "store/data_source_kinds.h"

namespace orvantis::tool {

struct KindOption {
  const char* name;   // the long option, without "--"
  const char* value;  // its value, as the usage names it
  const char* type;   // the kind of data source that it adds
};

inline constexpr KindOption kKindOptions[] = {
    {"dir", "PATH", "STANDARD"},
    {"postgresql", "CONNECTION", "POSTGRESQL"},
    {"odbc-dsn", "DSN", "ODBC"},
    {"odbc", "CONNECTION", "ODBC"},
};

// Whether this build adds data sources of the option's kind.
inline bool BuiltHere(const KindOption& option) {
  const DataSourceKind* kind = FindDataSourceKind(option.type);
  return kind != nullptr && orvantis::BuiltHere(*kind);
}

}  // namespace orvantis::tool
