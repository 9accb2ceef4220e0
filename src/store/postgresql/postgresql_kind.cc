// SPDX-License-Identifier: MIT
// POSTGRESQL data sources: a server reached through libpq, where libpq is
// built (not on Windows, whose servers are ODBC data sources).
#include "store/data_source_kinds.h"
#include "store/server/standby_setting.h"

namespace orvantis::postgresql {

namespace {

constexpr DataSourceKind kKind = {
    .type = "POSTGRESQL",
    .where = {{{.key = "connection"}}},
    .optional = {&kLoginUser, &kSynchronousStandbys},
    .instead = "reach the server through ODBC",
    .add_instead = "name the server's ODBC data source with '--odbc-dsn' or '--odbc'",
    .add = {{{.name = "postgresql",
              .value = "CONNECTION",
              .setting = "connection",
              .shown = "server ",
              .help = "a POSTGRESQL data source: libpq keywords or a URI,\n"
                      "never a password (~/.pgpass, a service file or the\n"
                      "login prompt gives it)"}}},
    .summary = "a POSTGRESQL data source: a database server",
};

}  // namespace

extern const EngineFacts kEngine;
// libpq brings GnuTLS, whose start a run seldom needs (runtime/module-posix.cc).
const EngineFacts kEngine = {.kind = &kKind, .defers_gnutls_start = true};

}  // namespace orvantis::postgresql
