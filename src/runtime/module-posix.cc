// SPDX-License-Identifier: MIT
#include "runtime/module.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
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

// libpq brings OpenLDAP, and with it GnuTLS, whose constructor sets the
// library up as it loads (its random generator, its ASN.1 trees, the system's
// priority file): about 1 ms of a run against a server, for TLS that only an
// LDAP lookup of a service would use, and OpenLDAP sets GnuTLS up itself
// (gnutls_global_init) before it uses it. GnuTLS skips that start while
// GNUTLS_NO_IMPLICIT_INIT is set: it is set only while a module loads, so that
// no library loaded later (an ODBC driver) and no child process sees it.
class GnutlsStartDeferred {
 public:
  GnutlsStartDeferred() : set_(std::getenv(kName) == nullptr && setenv(kName, "1", 0) == 0) {}
  ~GnutlsStartDeferred() {
    if (set_) unsetenv(kName);
  }
  GnutlsStartDeferred(const GnutlsStartDeferred&) = delete;
  GnutlsStartDeferred& operator=(const GnutlsStartDeferred&) = delete;

 private:
  static constexpr const char* kName = "GNUTLS_NO_IMPLICIT_INIT";
  bool set_;
};

void* OpenModule(const std::string& path) {
  GnutlsStartDeferred deferred;
  // Never closed: a module's objects live as long as the process.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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
  void* handle = OpenModule(path);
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
