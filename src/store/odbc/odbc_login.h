// SPDX-License-Identifier: MIT
// Connecting to an ODBC data source with SQLDriverConnect and no window, so
// that no driver shows a dialog of its own: with what the DSN, the connection
// string and the driver's own means give, and with the layer's login prompt
// only when the driver refuses the login for want of a password.
#pragma once

#include "store/data_source.h"
#include "store/deadline.h"
#include "store/engine.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

// A connected link. A refused login prompt (no terminal, cancelled, empty) is
// the failure "Cannot connect to database '%s'"; every other failure carries
// the driver's message. The login, and each request after it, waits no longer
// than `deadline` leaves, where the driver takes such time-outs; the time that
// the prompt waits for a person moves the deadline on.
Link Connect(const Environment& environment, const DataSource& source,
             const EngineServices& services, Deadline& deadline);

}  // namespace orvantis::odbc
