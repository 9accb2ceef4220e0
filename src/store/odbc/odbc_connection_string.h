// SPDX-License-Identifier: MIT
// ODBC connection strings: KEY=value pairs separated by ';', where a value in
// braces may hold ';' and '}}' stands for '}'. No platform call here, so the
// program and the administrator's tool check strings without the driver
// manager.
#pragma once

#include <string>

#include "store/data_source.h"

namespace orvantis::odbc {

// Fails when `connection` holds a password (PWD= or PASSWORD=, in any case,
// also inside a braced value), without showing any of it.
void RefusePasswordIn(const std::string& data_source, const std::string& connection);

// `value` as a connection-string value: in braces where it needs them.
std::string ConnectionValue(const std::string& value);

// The connection string of a data source: its DSN or its connection string,
// with the data source's user.
std::string ConnectionStringOf(const DataSource& source);

// The user that `connection` names (UID= or USER=), or "".
std::string UserIn(const std::string& connection);

// The value that `connection` gives `key` (without regard to case), or "".
std::string ValueIn(const std::string& connection, const std::string& key);

// `connection` with `key`=`value` added, unless it sets `key` (without regard
// to case, also inside a braced value) itself: the user's setting wins.
std::string WithDefault(const std::string& connection, const std::string& key,
                        const std::string& value);

}  // namespace orvantis::odbc
