// SPDX-License-Identifier: MIT
// The login step of a server data source: where the server or the driver
// wants a password that nothing supplied (the data source, the client
// library's own files), the layer's login prompt asks once. The time that a
// person takes to answer is not the server's: the deadline moves on by it.
#pragma once

#include <string>
#include <string_view>

#include "runtime/secret.h"
#include "store/data_source.h"
#include "store/deadline.h"
#include "store/engine.h"

namespace orvantis {

// Asks for the password of `user` at `source`, into `*password`. A prompt
// that is refused (no terminal, cancelled, an empty answer) is the failure
// "Cannot connect to database '<name>'", with `*password` wiped.
void AskLoginOnce(const DataSource& source, const EngineServices& services, const std::string& user,
                  Deadline& deadline, Secret* password);

// What a login that servers refused for now (full, starting, changing hands)
// waited for, once the deadline ends its attempts.
inline constexpr std::string_view kConnectionTaken = "the database server to take the connection";

}  // namespace orvantis
