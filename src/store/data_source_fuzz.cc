// SPDX-License-Identifier: MIT
// Fuzz target: the data-source file parser on any text. It gives data sources
// or a failure of the layer's kind, nothing else; every data source it gives
// is of a kind of the table (data_source_kinds.h) and says where its data is
// as that kind needs, and no name is given twice.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/exception.h"
#include "store/data_source.h"
#include "store/data_source_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const orvantis::DataSourceFile file{"/etc/orvantis/datasources.ini", true};
  std::vector<orvantis::DataSource> sources;
  try {
    sources = orvantis::ParseDataSourceText(text, file);
  } catch (const orvantis::EDBEngineError&) {
    return 0;
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const orvantis::DataSource& source = sources[i];
    const orvantis::DataSourceKind* kind = orvantis::FindDataSourceKind(source.type);
    if (kind == nullptr) abort();
    // A server's data source has exactly one of its `where` settings with a
    // value; a folder's path, where given, is made absolute.
    if (!kind->folder) {
      int given = 0;
      for (const orvantis::WhereSetting& setting : kind->where) {
        given += setting.key != nullptr && !source.Setting(setting.key).empty();
      }
      if (given != 1) abort();
    } else if (const std::string& path = source.Setting(kind->where[0].key);
               !path.empty() && path[0] != '/') {
      abort();
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (strcasecmp(sources[j].name.c_str(), source.name.c_str()) == 0) abort();
    }
  }
  return 0;
}
