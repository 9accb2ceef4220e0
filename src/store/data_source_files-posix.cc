#include <stdlib.h>

#include "installation.h"
#include "store/data_source.h"

namespace orvantis {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::vector<std::string> DefaultDataSourceFiles() {
  std::string config = EnvOr("XDG_CONFIG_HOME", EnvOr("HOME", "") + "/.config");
  return {config + "/orvantis/datasources.ini", kSystemDataSourceFile};
}

}  // namespace orvantis
