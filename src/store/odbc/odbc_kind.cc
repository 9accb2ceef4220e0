// SPDX-License-Identifier: MIT
// ODBC data sources: a DSN of the driver manager or a connection string.
#include "store/data_source_kinds.h"

namespace orvantis::odbc {

namespace {

constexpr DataSourceKind kKind = {
    .type = "ODBC",
    .where = {{{.key = "dsn", .listed_as = "DSN="}, {.key = "connection"}}},
    .optional = {&kLoginUser},
    .system_names_kept_by = "the ODBC driver manager",
    .add = {{{.name = "odbc-dsn",
              .value = "DSN",
              .setting = "dsn",
              .shown = "ODBC DSN ",
              .help = "an ODBC data source: a DSN of the ODBC driver manager"},
             {.name = "odbc",
              .value = "CONNECTION",
              .setting = "connection",
              .shown = "ODBC connection ",
              .help = "an ODBC data source: a connection string (DRIVER=...),\n"
                      "never a password"}}},
    .summary = "an ODBC data source: any database with an ODBC driver",
};

}  // namespace

extern const EngineFacts kEngine;
const EngineFacts kEngine = {.kind = &kKind};

}  // namespace orvantis::odbc
