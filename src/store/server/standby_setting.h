// SPDX-License-Identifier: MIT
// The setting of a PostgreSQL server's data source that requires its primary
// to have synchronous standbys: a run then never trusts a primary that names
// none, which a failover of a lone primary (or one whose standbys were
// dropped from its configuration) could lose the record of.
#pragma once

#include "store/data_source.h"
#include "store/data_source_kinds.h"

namespace orvantis {

inline constexpr OptionalSetting kSynchronousStandbys = {
    "synchronous_standbys", "required",
    "'required': never trust a primary without synchronous standbys",
    "a PostgreSQL server's data source"};

// Whether `source` requires synchronous standbys ("required"; "optional" or
// nothing: the primary's own configuration decides). Any other value fails.
bool RequiresSynchronousStandbys(const DataSource& source);

}  // namespace orvantis
