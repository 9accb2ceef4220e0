// SPDX-License-Identifier: MIT
// MariaDB Connector/ODBC's own time-outs in the connection string: set from
// what the deadline leaves, inside it, and never over the user's own.
#include "store/odbc/odbc_driver_timeouts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvantis::odbc {
namespace {

using std::chrono::milliseconds;

struct TimeoutCase {
  const char* what;
  const char* connection;
  milliseconds left;
  milliseconds limit;
  const char* expected;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.what; }

class DriverTimeoutTest : public testing::TestWithParam<TimeoutCase> {};

TEST_P(DriverTimeoutTest, BoundsTheDriversWaitsInsideTheDeadline) {
  DataSource source;
  source.Set("connection", GetParam().connection);
  EXPECT_EQ(WithDriverTimeouts(source, GetParam().connection, GetParam().left, GetParam().limit),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Connections, DriverTimeoutTest,
    testing::Values(
        // 3 s less the reserve of 0.6 s: 2 whole seconds, not 3, which would
        // end at the deadline itself.
        TimeoutCase{"a fresh deadline of 3 s", "DRIVER={MariaDB Unicode};SERVER=db",
                    milliseconds(3000), milliseconds(3000),
                    "DRIVER={MariaDB Unicode};SERVER=db;CONN_TIMEOUT=2;READ_TIMEOUT=2;"
                    "WRITE_TIMEOUT=2"},
        TimeoutCase{"a minute with 45 s left", "DRIVER={MariaDB};SERVER=db", milliseconds(45000),
                    milliseconds(60000),
                    "DRIVER={MariaDB};SERVER=db;CONN_TIMEOUT=43;READ_TIMEOUT=43;WRITE_TIMEOUT=43"},
        TimeoutCase{"almost nothing left is still a bound", "DRIVER={MariaDB};SERVER=db",
                    milliseconds(300), milliseconds(3000),
                    "DRIVER={MariaDB};SERVER=db;CONN_TIMEOUT=1;READ_TIMEOUT=1;WRITE_TIMEOUT=1"},
        TimeoutCase{"the user's own read time-out stays", "DRIVER={MariaDB};READ_TIMEOUT=30",
                    milliseconds(3000), milliseconds(3000),
                    "DRIVER={MariaDB};READ_TIMEOUT=30;CONN_TIMEOUT=2;WRITE_TIMEOUT=2"},
        TimeoutCase{"another driver takes none", "DRIVER={PostgreSQL Unicode};SERVER=db",
                    milliseconds(3000), milliseconds(3000),
                    "DRIVER={PostgreSQL Unicode};SERVER=db"}));

}  // namespace
}  // namespace orvantis::odbc
