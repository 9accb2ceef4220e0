// SPDX-License-Identifier: MIT
// The installation's one GUID, kept in the table "scid.db" of the data source
// "Orvantis".
#pragma once

#include <optional>
#include <string>

#include "identifier/guid.h"
#include "store/engine.h"

namespace orvantis {

inline constexpr char kGuidDataSource[] = "Orvantis";

// Why the null GUID stands for the installation's.
enum class NullGuidCause { kNone, kNoTable, kBlankValue, kNoFreshGuid };

// The GUID stored in the table; for an empty table a fresh one, stored as its
// only record first. The null GUID when the table is absent, the stored value is
// blank, or no fresh GUID could be made; `cause`, where given, says which.
// Failures of the table store pass on, after the table has been closed.
Guid ObtainStoredGuid(const GuidGenerator& generator, const EngineServices& services,
                      NullGuidCause* cause = nullptr);

// The same read of the GUID table of `data_source`, which never writes:
// nothing where the table is empty, else as above.
std::optional<Guid> ReadStoredGuid(const EngineServices& services, NullGuidCause* cause = nullptr,
                                   const std::string& data_source = kGuidDataSource);

}  // namespace orvantis
