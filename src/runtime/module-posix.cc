// SPDX-License-Identifier: MIT
#include "runtime/module_file.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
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
// GNUTLS_NO_IMPLICIT_INIT is set: it is set only while a module that asks for
// it (the PostgreSQL engine) loads, so that no library loaded later (an ODBC
// driver) and no child process sees it.
class GnutlsStartDeferred {
 public:
  explicit GnutlsStartDeferred(bool wanted)
      : set_(wanted && std::getenv(kName) == nullptr && setenv(kName, "1", 0) == 0) {}
  ~GnutlsStartDeferred() {
    if (set_) unsetenv(kName);
  }
  GnutlsStartDeferred(const GnutlsStartDeferred&) = delete;
  GnutlsStartDeferred& operator=(const GnutlsStartDeferred&) = delete;

 private:
  static constexpr const char* kName = "GNUTLS_NO_IMPLICIT_INIT";
  bool set_;
};

}  // namespace

std::string ModuleDirectory() {
  std::string exe = ExecutablePath();
  std::string::size_type slash = exe.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  return dir + "/" + kModuleDirFromExecutable;
}

std::string ModuleFilePath(const ModuleFile& module) {
  return ModuleDirectory() + "/" + module.name + ".so";
}

OpenedModule OpenModuleFile(const ModuleFile& module, const char* symbol) {
  std::string path = ModuleFilePath(module);
  void* handle = nullptr;
  {
    GnutlsStartDeferred deferred(module.defers_gnutls_start);
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
  if (handle == nullptr) {
    const char* why = dlerror();
    throw Exception("Cannot load module " + path + " of the package " + module.package + ": " +
                    (why != nullptr ? why : "unknown error"));
  }
  return {path, reinterpret_cast<OrvModuleEntry>(dlsym(handle, symbol))};
}

}  // namespace orvantis
