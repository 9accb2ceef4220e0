// SPDX-License-Identifier: MIT
// A MariaDB Galera cluster, in which every node takes writes. There an
// isolation level guards nothing across nodes: the cluster only refuses the
// commit of a write whose key collides with another node's. So the table must
// have a key that admits one record only, and a node must have applied what
// the others committed before the write looks again (causal reads).
#pragma once

#include <string>

#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

// Fills the dialect's `multi_primary` and `causal_read` for a node of a Galera
// cluster (`@@wsrep_on`); leaves them as they are for any other server.
void ReadClusterTraits(Link& link, Dialect* dialect);

// Whether the table `name` of the connection's database has a unique key all
// of whose columns, none of them Data, take one constant default: every
// record that the program inserts has the same key, so a second is refused.
bool HasOneRecordKey(Link& link, const std::string& name);

// Why the first write of a keyless table (`quoted_name`, as statements name
// it) is refused on a cluster's node, and the statement that adds the key
// (`has_primary_key`: the table has one already, so the new key is a unique
// one).
std::string KeylessTableRefusal(const Dialect& dialect, const std::string& quoted_name,
                                bool has_primary_key);

}  // namespace orvantis::odbc
