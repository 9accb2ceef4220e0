// SPDX-License-Identifier: MIT
// The program side of an engine module: its C tables (module_abi.h) as the
// layer's Connection and Cursor, with every returned failure raised again as
// the program's own exception of the same kind.
#pragma once

#include <memory>
#include <string>

#include "runtime/module.h"
#include "runtime/module_abi.h"
#include "store/engine.h"

namespace orvantis {

class EngineModule {
 public:
  explicit EngineModule(const OrvEngineMethods& methods) : methods_(&methods) {}

  // A server engine's connection to `source`.
  std::unique_ptr<Connection> Connect(const DataSource& source,
                                      const EngineServices& services) const;
  // A file engine's open table.
  std::unique_ptr<Cursor> OpenFile(const std::string& path, const EngineServices& services) const;
  // Whether the engine knows a named data source of its platform, and its
  // spelling there; false for an engine without such names.
  bool FindDataSource(const std::string& name, std::string* spelled) const;
  // A server engine's new GUID table on `source`: the line that tells what
  // it made.
  std::string CreateTable(const DataSource& source, const EngineServices& services) const;
  // Refuses settings of `source` that may not be kept with a data source.
  void CheckSettings(const DataSource& source) const;

 private:
  const OrvEngineMethods* methods_;
};

// The engine module `module`, loaded on first need.
EngineModule LoadEngine(const ModuleFile& module);

}  // namespace orvantis
