// SPDX-License-Identifier: MIT
// The stored-GUID case tables behind the tested ODBC drivers, for every build
// of the program that reaches them (the Linux one through unixODBC, the
// Windows one under Wine through Wine's odbc32, which hands its calls to the
// same unixODBC). The data source "Orvantis" is a DSN of the sandbox's
// odbc.ini.
#pragma once

#include <memory>
#include <string>

#include "stored_guid_cases.h"

namespace orvantis::test {

// The sandbox's odbc.ini holds the one DSN orvantis_test with `settings`
// (lines of odbc.ini), and its data source "Orvantis" names that DSN.
void UseOdbcDsn(Sandbox& sandbox, const std::string& settings);

// The SQLite driver on the SQLite case files.
std::unique_ptr<TableMaker> MakeOdbcSqliteTables();
// psqlODBC on the PostgreSQL case tables of the test server.
std::unique_ptr<TableMaker> MakeOdbcPostgresqlTables();

}  // namespace orvantis::test
