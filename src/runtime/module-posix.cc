// SPDX-License-Identifier: MIT
#include "runtime/module.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "runtime/exception.h"

namespace orvantis {

namespace {

std::string ExecutablePath() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n > 0 && static_cast<std::size_t>(n) < path.size()) {
    path.resize(static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";  // replaced while running
    if (path.size() > kDeleted.size() &&
        path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
      path.resize(path.size() - kDeleted.size());
    }
    return path;
  }
  const char* exec_fn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return exec_fn != nullptr ? exec_fn : "";
}

}  // namespace

std::string ModuleDirectory() {
  std::string exe = ExecutablePath();
  std::string::size_type slash = exe.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  return dir + "/" + kModuleDirFromExecutable;
}

const OrvModule& LoadModuleEntry(const std::string& name, const char* symbol,
                                 const std::string& package) {
  std::string path = ModuleDirectory() + "/" + name + ".so";
  // Never closed: a module's objects live as long as the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw Exception("Cannot load module " + path + " (it needs the package " + package +
                    "): " + (why != nullptr ? why : "unknown error"));
  }
  auto entry = reinterpret_cast<OrvModuleEntry>(dlsym(handle, symbol));
  const OrvModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->interface_version != ORV_INTERFACE_VERSION ||
      module->build_id == nullptr || std::strcmp(module->build_id, kBuildId) != 0 ||
      module->methods == nullptr) {
    throw Exception("Module " + path + " does not belong to this build of the program");
  }
  return *module;
}

}  // namespace orvantis
