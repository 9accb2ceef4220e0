// SPDX-License-Identifier: MIT
// The stored-GUID case tables on the PostgreSQL test server.
#pragma once

#include <memory>

#include "postgresql_server.h"
#include "stored_guid_cases.h"

namespace orvantis::test {

// Case tables as tables of a fresh database on the test server, which the
// program's role may read, and add to unless the table is read-only; the
// data source "Orvantis" reaches it through libpq.
class PostgresqlTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override;
  std::string Contents(const Sandbox&) override;
  std::vector<std::string> StoredData(const Sandbox&) override;
  std::string ShownName(const Sandbox&) override { return "\"scid\""; }
  bool ReadOnlyByFileMode() const override { return false; }
  const TestDatabase& db() const { return db_; }

 private:
  TestDatabase db_;
};

std::unique_ptr<TableMaker> MakePostgresqlTables();

}  // namespace orvantis::test
