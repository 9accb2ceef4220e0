// SPDX-License-Identifier: MIT
// libpq's messages at the verbose setting, which psqlODBC passes on too. The
// server's part reads "SEVERITY:  NNNNN: text", one such line per server that
// refused, and its last line "LOCATION:  function, file.c:123"; the severity
// and the label may be translated, the code and the place never are.
#pragma once

#include <string>
#include <vector>

namespace orvantis {

// The SQLSTATEs in `message`, in order.
std::vector<std::string> SqlStatesIn(const std::string& message);

// `message` without the SQLSTATEs and the places in the server's source, as
// a person reads it.
std::string WithoutCodes(const std::string& message);

}  // namespace orvantis
