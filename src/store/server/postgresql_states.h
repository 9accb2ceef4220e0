// SPDX-License-Identifier: MIT
// PostgreSQL's SQLSTATEs that the engines act on, for both ways of reaching
// the server (libpq, and psqlODBC, which passes the server's codes on). A code
// is never translated; text is matched only where a code is too broad, and
// then text that has no other language.
#pragma once

#include <string_view>

#include "store/server/failure_meaning.h"

namespace orvantis {

// The meaning of `state` in a failure whose message is `message`.
FailureMeaning PostgresqlMeaning(std::string_view state, std::string_view message = {});

}  // namespace orvantis
