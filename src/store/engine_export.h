// SPDX-License-Identifier: MIT
// The module side of an engine: its C++ Connection and Cursor handed out as
// the C tables of module_abi.h, every failure caught and turned into data, and
// the program's prompts imported for the engine's use.
#pragma once

#include <memory>
#include <string>

#include "runtime/module_abi.h"
#include "store/engine.h"

namespace orvantis {

struct EngineFunctions {
  std::unique_ptr<Connection> (*connect)(const DataSource& source,
                                         const EngineServices& services) = nullptr;
  std::unique_ptr<Cursor> (*open_file)(const std::string& path,
                                       const EngineServices& services) = nullptr;
  bool (*find_data_source)(const std::string& name, std::string* spelled) = nullptr;
  // Creates the empty GUID table; gives the line that tells what was made.
  std::string (*create_table)(const DataSource& source, const EngineServices& services) = nullptr;
  // Refuses settings that may not be kept with a data source.
  void (*check_settings)(const DataSource& source) = nullptr;
};

// The module entry's answer for an engine made of `functions`; called once,
// from the entry.
const OrvModule* ExportEngine(const EngineFunctions& functions);

}  // namespace orvantis
