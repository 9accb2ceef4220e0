// SPDX-License-Identifier: MIT
// A tiny ODBC driver for the tests: what the ODBC engine meets in drivers that
// the tested ones are not (a length that the driver cannot tell, no
// transactions, no serializable level). The real unixODBC driver manager loads
// it from the tests' odbcinst.ini, as it loads any driver. It serves one table
// "scid" with one field "Data" (VARBINARY) and the calls that the engine makes
// of it; its behaviour comes from the connection string:
//
//   Table=PATH            the table: a file whose first line is the first
//                         record's Data in hexadecimal digits; no file or an
//                         empty one is an empty table. A commit writes it.
//   Journal=PATH          a line "commit at LEVEL" or "rollback at LEVEL" is
//                         added for each end of a transaction
//   Length=no-total       a value longer than the buffer shows SQL_NO_TOTAL
//                         instead of its length
//   Transactions=none     SQL_TXN_CAPABLE is SQL_TC_NONE
//   Isolation=LEVEL,...   the levels offered (read-uncommitted, read-committed,
//                         repeatable-read, serializable); the first is the
//                         default. Without it: read-committed,serializable.
//   Fail=STEP[:STATE],... these calls fail (SQLSTATE HY000 or STATE) and
//                         change nothing: commit, rollback (SQLEndTran),
//                         disconnect (SQLDisconnect)
//
// A disconnect drops what the open transaction holds, as a server does when
// its client goes; the journal then gets "disconnect in a transaction".
//
// It is a driver as unixODBC sees one: it exports the ODBC 3 functions and
// never calls them itself (an exported name would bind to the driver
// manager's own function of that name).

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One record for SQLGetDiagRec: `state` is the five-character SQLSTATE, `message` the text shown
// to the user.
struct Diagnostic {
  std::string state;
  std::string message;
};

// The base of each handle's object. Its diagnostics stay readable through SQLGetDiagRec until the
// next Call on the same handle clears them. It has no virtual destructor, so an object must be
// deleted through its concrete type, as SQLFreeHandle does.
struct Object {
  std::vector<Diagnostic> diagnostics;

  // Adds the record and returns SQL_ERROR, so that a caller can report and leave in one statement:
  // `return Fail(...)`.
  SQLRETURN Fail(const std::string& state, const std::string& message) {
    diagnostics.push_back({state, "[test driver]" + message});
    return SQL_ERROR;
  }
};

struct Environment : Object {};

// The names of the Isolation setting and their ODBC bits: 1, 2, 4 and 8 in the order written here.
// Each is one bit, so levels can be joined into the `offered` mask.
const std::map<std::string, SQLUINTEGER> kLevels = {
    {"read-uncommitted", SQL_TXN_READ_UNCOMMITTED},
    {"read-committed", SQL_TXN_READ_COMMITTED},
    {"repeatable-read", SQL_TXN_REPEATABLE_READ},
    {"serializable", SQL_TXN_SERIALIZABLE},
};

// Looks the level up by its whole value, so a mask of several levels, or a bit outside the table,
// is "unknown".
std::string LevelName(SQLUINTEGER level) {
  for (const auto& [name, value] : kLevels) {
    if (value == level) return name;
  }
  return "unknown";
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // The bytes must be unsigned here: a negative char shifted right would give a negative index
  // into kDigits. 0xAF gives 10 and 15, which is "AF".
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

// The reverse of Hex: "1A2B" gives the two bytes 0x1A and 0x2B. A single digit left at the end is
// dropped. Where a pair does not begin with a hexadecimal digit, std::stoi throws, and Call turns
// that into a failed SQLDriverConnect.
std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// A connection holds the one record twice: `committed` is what the table file holds, `pending`
// what this connection's statements read and write. Outside an open transaction the two are equal.
// Finish brings them together again, in one direction for a commit and in the other for a
// rollback.
struct Connection : Object {
  std::map<std::string, std::string> settings;
  std::optional<std::string> committed;  // the record's Data, if there is one
  std::optional<std::string> pending;    // what the open transaction sees
  bool autocommit = true;
  bool no_total = false;
  SQLUSMALLINT capable = SQL_TC_DML;
  // The mask 2 | 8 = 10. `level` must be one of its bits, which Configure and SQLSetConnectAttr
  // both see to.
  SQLUINTEGER offered = SQL_TXN_READ_COMMITTED | SQL_TXN_SERIALIZABLE;
  SQLUINTEGER level = SQL_TXN_READ_COMMITTED;

  // The SQLSTATE with which `step` fails, "" when it does not.
  std::string Fails(const std::string& step) {
    // With Fail=commit:40001,rollback the step "commit" gives "40001" and "rollback", which has no
    // colon, "HY000". The first entry for a step decides. operator[] gives an empty string for an
    // absent setting, so the loop then does not run.
    std::istringstream list(settings["Fail"]);
    for (std::string entry; std::getline(list, entry, ',');) {
      std::string::size_type colon = entry.find(':');
      if (entry.substr(0, colon) != step) continue;
      return colon == std::string::npos ? "HY000" : entry.substr(colon + 1);
    }
    return "";
  }

  // Opens the file anew for each line and appends, so a line is on file once the call returns and
  // earlier runs' lines are kept.
  void Journal(const std::string& line) {
    if (!settings["Journal"].empty())
      std::ofstream(settings["Journal"], std::ios::app) << line << "\n";
  }

  // Reads the settings, then the table, so Table must be known before the file is opened. A later
  // pair with the same key replaces an earlier one.
  void Configure(const std::string& text) {
    std::istringstream in(text);
    for (std::string pair; std::getline(in, pair, ';');) {
      std::string::size_type eq = pair.find('=');
      // Splits at the first '=' only, so a value may contain further ones; a piece without any '='
      // is ignored.
      if (eq != std::string::npos) settings[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    no_total = settings["Length"] == "no-total";
    if (settings["Transactions"] == "none") capable = SQL_TC_NONE;
    if (std::string levels = settings["Isolation"]; !levels.empty()) {
      // Clears the default mask first, since zero also marks the first name in the loop below.
      offered = 0;
      std::istringstream list(levels);
      for (std::string name; std::getline(list, name, ',');) {
        // Isolation=read-uncommitted,read-committed makes `level` 1 and `offered` 1 | 2 = 3. A
        // name that is not in kLevels makes at() throw, and the connect fails with HY000.
        if (offered == 0) level = kLevels.at(name);
        offered |= kLevels.at(name);
      }
    }
    std::ifstream table(settings["Table"]);
    std::string hex;
    // A file that cannot be opened and an empty first line both leave `committed` without a value,
    // which is the empty table.
    if (std::getline(table, hex) && !hex.empty()) committed = Bytes(hex);
    pending = committed;
  }

  // An INSERT replaces the one record instead of adding a second. In autocommit mode it is written
  // at once through Finish, not EndTransaction, so the journal shows no transaction for it.
  void Store(const std::string& data) {
    pending = data;
    if (autocommit) Finish(true);
  }

  // Ends the pending change without a journal line, for autocommit and for the switch back to it.
  // Explicit ends go through EndTransaction.
  void Finish(bool commit) {
    // A commit that changed nothing leaves the table file untouched. Otherwise the file is
    // truncated and rewritten as one line.
    if (commit && pending != committed) {
      std::ofstream(settings["Table"]) << Hex(pending.value_or("")) << "\n";
      committed = pending;
    }
    // For a rollback this discards the change; after a commit the two are already equal.
    pending = committed;
  }

  // Journals each explicit end, also one that changed nothing, at the level in force at that
  // moment.
  void EndTransaction(bool commit) {
    Finish(commit);
    Journal(std::string(commit ? "commit" : "rollback") + " at " + LevelName(level));
  }
};

// A value of a result as its bytes (a number as its decimal text); nullopt is
// NULL.
using Value = std::optional<std::string>;

Value Text(const char* text) { return text ? Value(text) : std::nullopt; }
// Catalog numbers are kept as text; GetData turns them back into integers when asked for
// SQL_C_SBIGINT.
Value Number(long number) { return std::to_string(number); }

// A statement holds a whole result in memory: Execute or a catalog function fills it through
// Result, SQLFetch moves `next` on, and GetData reads the row before `next`. The connection is not
// owned and must outlive the statement's use.
struct Statement : Object {
  Connection* connection = nullptr;
  SQLSMALLINT columns = 0;
  std::vector<std::vector<Value>> rows;
  std::size_t next = 0;  // the row after the current one
  // The caller's own buffers, kept as pointers and read only when an INSERT runs. They must still
  // be valid then, and may be refilled between binding and executing.
  const SQLCHAR* parameter = nullptr;
  SQLLEN* parameter_length = nullptr;

  // Replaces any earlier result and puts the cursor before the first row, so a fetch is needed
  // before GetData.
  void Result(SQLSMALLINT count, std::vector<std::vector<Value>> result) {
    columns = count;
    rows = std::move(result);
    next = 0;
  }

  SQLRETURN Execute(const std::string& sql) {
    // Only the start of the text decides, in capitals; table and field names are not looked at, as
    // there is just one table.
    if (sql.rfind("INSERT", 0) == 0) {
      if (parameter == nullptr) return Fail("07002", "no parameter bound");
      connection->Store(std::string(reinterpret_cast<const char*>(parameter),
                                    static_cast<std::size_t>(*parameter_length)));
      Result(0, {});
      return SQL_SUCCESS;
    }
    if (sql.rfind("SELECT", 0) != 0) return Fail("42000", "syntax error in " + sql);
    std::vector<std::vector<Value>> result;
    // A query with WHERE 1 = 0 asks for the columns alone: it gets one column and no row. Other
    // queries see `pending`, thus also this connection's own uncommitted INSERT. The value is
    // copied, so a later rollback does not change rows already selected.
    if (sql.find("WHERE 1 = 0") == std::string::npos && connection->pending) {
      result.push_back({connection->pending});
    }
    Result(1, std::move(result));
    return SQL_SUCCESS;
  }

  SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER target, SQLLEN size,
                    SQLLEN* indicator) {
    // Zero in `next` means that nothing has been fetched; testing it first keeps `next - 1` below
    // from wrapping around.
    if (next == 0 || column < 1 || column > columns) return Fail("07009", "no such column");
    const Value& value = rows[next - 1][column - 1];
    if (!value) {
      *indicator = SQL_NULL_DATA;
      return SQL_SUCCESS;
    }
    const std::string& data = *value;
    // The text of a Number becomes a 64-bit integer again. Text that is no number makes std::stoll
    // throw, which Call reports as HY000.
    if (type == SQL_C_SBIGINT) {
      *static_cast<SQLBIGINT*>(target) = std::stoll(data);
      *indicator = sizeof(SQLBIGINT);
      return SQL_SUCCESS;
    }
    // Character data keeps one byte of the buffer for the terminating zero; binary data may fill
    // all of it.
    std::size_t room = static_cast<std::size_t>(size) - (type == SQL_C_CHAR ? 1 : 0);
    std::size_t copied = std::min(room, data.size());
    std::memcpy(target, data.data(), copied);
    if (type == SQL_C_CHAR) static_cast<char*>(target)[copied] = '\0';
    *indicator = static_cast<SQLLEN>(data.size());
    // 20 bytes read as binary into a 16-byte buffer copy 16 and set the indicator to 20, or to
    // SQL_NO_TOTAL with Length=no-total, together with warning 01004. A value that fits always
    // shows its true length, whatever that setting.
    if (copied == data.size()) return SQL_SUCCESS;
    if (connection->no_total) *indicator = SQL_NO_TOTAL;
    diagnostics.push_back({"01004", "[test driver]String data, right truncated"});
    return SQL_SUCCESS_WITH_INFO;
  }
};

// The cast is unchecked: T must be the very type that SQLAllocHandle created for the handle.
template <typename T>
T* Of(SQLHANDLE handle) {
  return static_cast<T*>(handle);
}

// Casts to the concrete type first and lets the compiler convert to the base. A null handle and an
// unknown type both come out as nullptr.
Object* ObjectOf(SQLSMALLINT type, SQLHANDLE handle) {
  switch (type) {
    case SQL_HANDLE_ENV:
      return Of<Environment>(handle);
    case SQL_HANDLE_DBC:
      return Of<Connection>(handle);
    case SQL_HANDLE_STMT:
      return Of<Statement>(handle);
  }
  return nullptr;
}

// Runs `body` for the object behind `handle` with its diagnostics cleared;
// nothing escapes into the driver manager.
template <typename T, typename Body>
SQLRETURN Call(SQLHANDLE handle, Body body) {
  if (handle == SQL_NULL_HANDLE) return SQL_INVALID_HANDLE;
  T* object = Of<T>(handle);
  object->diagnostics.clear();
  try {
    return body(*object);
  } catch (const std::exception& failure) {
    // This is where errors of the standard library end, such as an unknown isolation name or bad
    // digits in the table file.
    return object->Fail("HY000", failure.what());
  }
}

// `length` gets the full length without the terminator, even when less is copied: "Test driver"
// with size 6 gives "Test " and a length of 11. Either pointer may be null, so a caller can ask
// for the length alone.
SQLRETURN CopyText(const std::string& text, SQLPOINTER target, SQLSMALLINT size,
                   SQLSMALLINT* length) {
  if (length) *length = static_cast<SQLSMALLINT>(text.size());
  if (target && size > 0) {
    std::size_t copied = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(target, text.data(), copied);
    static_cast<char*>(target)[copied] = '\0';
  }
  return SQL_SUCCESS;
}

std::string TextOf(SQLCHAR* text, SQLSMALLINT length) {
  if (text == nullptr) return "";
  const char* chars = reinterpret_cast<const char*>(text);
  // SQL_NTS marks text that ends at its zero byte; otherwise exactly `length` bytes are taken.
  return length == SQL_NTS ? std::string(chars) : std::string(chars, length);
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* result) {
  *result = SQL_NULL_HANDLE;
  switch (type) {
    case SQL_HANDLE_ENV:
      *result = new (std::nothrow) Environment;
      break;
    case SQL_HANDLE_DBC:
      *result = new (std::nothrow) Connection;
      break;
    case SQL_HANDLE_STMT:
      // Allocation does not throw here, because these functions run outside Call; a failure leaves
      // the result null.
      if (auto* statement = new (std::nothrow) Statement) {
        statement->connection = Of<Connection>(parent);
        *result = statement;
      }
      break;
  }
  // Covers a failed allocation and an unknown handle type alike, since both leave the null handle
  // set at the top.
  return *result == SQL_NULL_HANDLE ? SQL_ERROR : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  switch (type) {
    case SQL_HANDLE_ENV:
      delete Of<Environment>(handle);
      return SQL_SUCCESS;
    case SQL_HANDLE_DBC:
      delete Of<Connection>(handle);
      return SQL_SUCCESS;
    case SQL_HANDLE_STMT:
      delete Of<Statement>(handle);
      return SQL_SUCCESS;
  }
  return SQL_ERROR;
}

// Accepts and ignores whatever is set: Environment keeps no attributes.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                SQLCHAR* state, SQLINTEGER* native, SQLCHAR* message,
                                SQLSMALLINT size, SQLSMALLINT* length) {
  // Does not go through Call, which would clear the very records to be read.
  Object* object = ObjectOf(type, handle);
  if (object == nullptr) return SQL_INVALID_HANDLE;
  // Records count from 1; SQL_NO_DATA past the last one lets a caller loop until it has them all.
  if (record < 1 || static_cast<std::size_t>(record) > object->diagnostics.size()) {
    return SQL_NO_DATA;
  }
  const Diagnostic& diagnostic = object->diagnostics[record - 1];
  // Room for the five characters of an SQLSTATE and the terminator.
  if (state) CopyText(diagnostic.state, state, 6, nullptr);
  if (native) *native = 0;
  return CopyText(diagnostic.message, message, size, length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT, SQLSMALLINT*) {
  Object* object = ObjectOf(type, handle);
  if (object == nullptr) return SQL_INVALID_HANDLE;
  // Record 0 is the header, and the number of records is the one field served from it.
  if (record != 0 || field != SQL_DIAG_NUMBER) return SQL_ERROR;
  *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(object->diagnostics.size());
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT in_length,
                                   SQLCHAR* out, SQLSMALLINT out_size, SQLSMALLINT* out_length,
                                   SQLUSMALLINT) {
  return Call<Connection>(handle, [&](Connection& connection) -> SQLRETURN {
    std::string text = TextOf(in, in_length);
    connection.Configure(text);
    // The completed connection string is the one that came in, as nothing is prompted for or
    // added.
    return CopyText(text, out, out_size, out_length);
  });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  return Call<Connection>(handle, [&](Connection& connection) -> SQLRETURN {
    // Tested before anything else, so a refused disconnect neither writes to the journal nor drops
    // the pending change.
    if (std::string state = connection.Fails("disconnect"); !state.empty()) {
      return connection.Fail(state, "disconnect refused");
    }
    // With autocommit off a transaction counts as open, whether or not it changed anything.
    if (!connection.autocommit) connection.Journal("disconnect in a transaction");
    connection.pending = connection.committed;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                             SQLSMALLINT* length) {
  return Call<Connection>(handle, [&](Connection& connection) -> SQLRETURN {
    // Writes a 32-bit answer. SQL_TXN_CAPABLE is a 16-bit value and is written separately, so that
    // it does not overrun the caller's variable.
    auto mask = [&](SQLUINTEGER bits) -> SQLRETURN {
      *static_cast<SQLUINTEGER*>(value) = bits;
      return SQL_SUCCESS;
    };
    switch (type) {
      case SQL_DBMS_NAME:
        return CopyText("Test driver", value, size, length);
      case SQL_IDENTIFIER_QUOTE_CHAR:
        return CopyText("\"", value, size, length);
      case SQL_SEARCH_PATTERN_ESCAPE:
        return CopyText("\\", value, size, length);
      case SQL_DATA_SOURCE_READ_ONLY:
        return CopyText("N", value, size, length);
      case SQL_TXN_CAPABLE:
        *static_cast<SQLUSMALLINT*>(value) = connection.capable;
        return SQL_SUCCESS;
      case SQL_TXN_ISOLATION_OPTION:
        return mask(connection.offered);
      case SQL_DEFAULT_TXN_ISOLATION:
        return mask(connection.level);
      case SQL_CATALOG_USAGE:
      case SQL_SCHEMA_USAGE:
      case SQL_SQL92_NUMERIC_VALUE_FUNCTIONS:
      case SQL_STRING_FUNCTIONS:
        // An empty mask: no catalogs, no schemas and none of these functions are supported.
        return mask(0);
    }
    return connection.Fail("HY096", "information type " + std::to_string(type) + " unknown");
  });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER) {
  return Call<Connection>(handle, [&](Connection& connection) -> SQLRETURN {
    // ODBC passes integer attributes in the pointer argument itself, so the pointer is converted
    // and never followed.
    auto number = static_cast<SQLUINTEGER>(reinterpret_cast<std::uintptr_t>(value));
    if (attribute == SQL_ATTR_AUTOCOMMIT) {
      // Switching autocommit on commits the open transaction, as ODBC prescribes, so whoever wants
      // it dropped must roll back or disconnect first. No journal line is written for this commit.
      // Switching on what is already on does nothing.
      if (number == SQL_AUTOCOMMIT_ON && !connection.autocommit) connection.Finish(true);
      connection.autocommit = number == SQL_AUTOCOMMIT_ON;
    }
    if (attribute == SQL_ATTR_TXN_ISOLATION) {
      // With `offered` 3 (the two read levels) a request for serializable, 8, gives 3 & 8 = 0 and
      // is refused; the level in force stays.
      if ((connection.offered & number) == 0) {
        return connection.Fail("HY024", "isolation level " + LevelName(number) + " not offered");
      }
      connection.level = number;
    }
    // Other attributes are accepted without effect.
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
  // Transactions end per connection; an environment handle, which would mean all its connections,
  // is refused.
  if (type != SQL_HANDLE_DBC) return SQL_ERROR;
  return Call<Connection>(handle, [&](Connection& connection) -> SQLRETURN {
    bool commit = completion == SQL_COMMIT;
    // The refusal comes before EndTransaction, so the transaction stays open with its change
    // pending. After a failed commit the caller can still roll back or disconnect.
    if (std::string state = connection.Fails(commit ? "commit" : "rollback"); !state.empty()) {
      return connection.Fail(state, commit ? "commit refused" : "rollback refused");
    }
    connection.EndTransaction(commit);
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                            SQLCHAR* name, SQLSMALLINT name_length, SQLCHAR*, SQLSMALLINT) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    std::vector<std::vector<Value>> rows;
    // Compares the whole name and treats it as no pattern, so "%" finds nothing; a null name reads
    // as "" and finds nothing either.
    if (TextOf(name, name_length) == "scid") {
      rows.push_back({Text(nullptr), Text(nullptr), Text("scid"), Text("TABLE"), Text(nullptr)});
    }
    statement.Result(5, std::move(rows));
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                             SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    // The 18 columns must keep the order that ODBC defines for SQLColumns, as callers read them by
    // number. Column 5, the data type, is held as the text "-3" and read back as a number. The
    // arguments are ignored: the one field is always described.
    statement.Result(
        18, {{Text(nullptr), Text(nullptr), Text("scid"), Text("Data"), Number(SQL_VARBINARY),
              Text("VARBINARY"), Number(64), Number(64), Text(nullptr), Text(nullptr),
              Number(SQL_NULLABLE), Text(nullptr), Text(nullptr), Number(SQL_VARBINARY),
              Text(nullptr), Number(64), Number(1), Text("YES")}});
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                 SQLCHAR*, SQLSMALLINT) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    // The six columns without a row say that the table has no primary key.
    statement.Result(6, {});
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* sql, SQLINTEGER length) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    return statement.Execute(TextOf(sql, static_cast<SQLSMALLINT>(length)));
  });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                   SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER value, SQLLEN,
                                   SQLLEN* length) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    // The parameter's number and types are ignored, so a later binding replaces an earlier one.
    statement.parameter = static_cast<const SQLCHAR*>(value);
    statement.parameter_length = length;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  // Zero columns tell the caller that there is no result set, as after an INSERT.
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    *count = statement.columns;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    // At the end `next` stays where it is, so it never exceeds the number of rows, which GetData
    // relies on.
    if (statement.next >= statement.rows.size()) return SQL_NO_DATA;
    ++statement.next;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT type,
                             SQLPOINTER target, SQLLEN size, SQLLEN* indicator) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    return statement.GetData(column, type, target, size, indicator);
  });
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  return Call<Statement>(handle, [&](Statement& statement) -> SQLRETURN {
    // Drops the rows but keeps the binding, so the same statement can run again with its
    // parameter.
    if (option == SQL_CLOSE) statement.Result(0, {});
    // Execute tests this pointer, so an INSERT without a new binding then fails with 07002.
    // Options other than these two succeed without effect.
    if (option == SQL_RESET_PARAMS) statement.parameter = nullptr;
    return SQL_SUCCESS;
  });
}

}  // extern "C"
