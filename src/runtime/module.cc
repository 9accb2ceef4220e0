// SPDX-License-Identifier: MIT
#include "runtime/module.h"

#include <cstring>

#include "runtime/exception.h"
#include "runtime/module_file.h"

namespace orvantis {

// A module of another interface or another build (replaced under a running
// program, say) is refused before anything of it is called.
const OrvModule& LoadModuleEntry(const ModuleFile& module, const char* symbol) {
  OpenedModule opened = OpenModuleFile(module, symbol);
  const OrvModule* described = opened.entry != nullptr ? opened.entry() : nullptr;
  if (described == nullptr || described->interface_version != ORV_INTERFACE_VERSION ||
      described->build_id == nullptr || std::strcmp(described->build_id, kBuildId) != 0 ||
      described->methods == nullptr) {
    throw Exception("Module " + opened.path + " does not belong to this build of the program");
  }
  return *described;
}

}  // namespace orvantis
