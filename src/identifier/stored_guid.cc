// SPDX-License-Identifier: MIT
#include "identifier/stored_guid.h"

#include <optional>
#include <string>

#include "runtime/try_finally.h"
#include "store/guid_table.h"
#include "store/table.h"

namespace orvantis {

namespace {

// Reads the GUID in the table's first record and, for ObtainStoredGuid only, stores a fresh one
// where the table is empty. ObtainStoredGuid works through FromTable, while ReadStoredGuid goes
// straight to ReadOpen and never writes; both open with OpenGuidTable and close through
// TryFinally. `cause` passes down every path, made non-null and reset by Asked before the table is
// touched.
Guid ReadFirst(TTable& table, NullGuidCause* cause, TerminalPrompts* trace) {
  TField& data = table.FieldByName(kGuidField);
  Guid stored;
  if (data.IsNull() || !data.GetData(&stored.image)) {
    TraceStep(trace, [] { return "outcome: the first record's Data is blank: the null GUID"; });
    *cause = NullGuidCause::kBlankValue;
    return kNullGuid;
  }
  TraceStep(trace, [] { return "outcome: the GUID of the first record"; });
  // A stored all-zero GUID equals kNullGuid as well, but leaves the cause at kNone.
  return stored;
}

// The layer's read of an open table: nothing where it is empty.
std::optional<Guid> ReadOpen(TTable& table, NullGuidCause* cause, TerminalPrompts* trace) {
  if (table.IsEmpty()) return std::nullopt;
  return ReadFirst(table, cause, trace);
}

Guid StoreFirst(TTable& table, const GuidGenerator& generator, NullGuidCause* cause,
                TerminalPrompts* trace) {
  TraceStep(trace, [] { return "the table is empty: a new GUID is stored"; });
  Guid fresh;
  // Made before AppendIfEmpty, so that a failed generator leaves the table without a new record.
  if (!CreateGuid(generator, &fresh)) {
    TraceStep(trace, [] { return "outcome: no fresh GUID could be made: the null GUID"; });
    *cause = NullGuidCause::kNoFreshGuid;  // a later run tries again
    return kNullGuid;
  }
  if (!table.AppendIfEmpty()) {
    // Another run stored the first record while this one waited for the lock.
    TraceStep(trace, [] { return "another run stored the first record meanwhile"; });
    return ReadFirst(table, cause, trace);
  }
  table.FieldByName(kGuidField).SetData(fresh.image);
  table.Post();
  // Post alone does not settle the race: on false the first record is read back, so this run gives
  // the GUID that the table holds, not its own.
  if (!table.FlushBuffers()) {
    TraceStep(trace, [] { return "another run's record was committed first"; });
    return ReadFirst(table, cause, trace);
  }
  TraceStep(trace, [] { return "outcome: the new GUID, stored"; });
  return fresh;
}

// Opens the GUID table of `data_source`; false where it is absent.
bool OpenGuidTable(TTable& table, const std::string& data_source, const EngineServices& services) {
  table.SetDatabaseName(data_source);
  table.SetTableName(std::string(kGuidTableFile));
  table.SetServices(services);
  if (!table.Exists()) {
    TraceStep(services.prompts, [] {
      return "outcome: no table " + std::string(kGuidTableFile) + ": the null GUID";
    });
    return false;
  }
  table.Open();
  return true;
}

// Gives a pointer that can be written without a null check: the caller's, or `unasked`, which must
// outlive its use.
NullGuidCause* Asked(NullGuidCause* cause, NullGuidCause* unasked) {
  if (cause == nullptr) cause = unasked;
  *cause = NullGuidCause::kNone;
  return cause;
}

Guid FromTable(const GuidGenerator& generator, const EngineServices& services,
               NullGuidCause* cause) {
  TTable table;
  if (!OpenGuidTable(table, kGuidDataSource, services)) {
    *cause = NullGuidCause::kNoTable;
    return kNullGuid;
  }
  Guid result = kNullGuid;
  TryFinally(
      [&] {
        std::optional<Guid> stored = ReadOpen(table, cause, services.prompts);
        // A blank first record comes back as a null GUID, not as nullopt, so StoreFirst runs for
        // an empty table only.
        result = stored ? *stored : StoreFirst(table, generator, cause, services.prompts);
      },
      [&] { table.Close(); });
  return result;
}

}  // namespace

std::optional<Guid> ReadStoredGuid(const EngineServices& services, NullGuidCause* cause,
                                   const std::string& data_source) {
  NullGuidCause unasked;
  cause = Asked(cause, &unasked);
  TTable table;
  if (!OpenGuidTable(table, data_source, services)) {
    *cause = NullGuidCause::kNoTable;
    // Not nullopt, which tells the caller that the table exists but is empty.
    return kNullGuid;
  }
  std::optional<Guid> result;
  TryFinally([&] { result = ReadOpen(table, cause, services.prompts); }, [&] { table.Close(); });
  return result;
}

Guid ObtainStoredGuid(const GuidGenerator& generator, const EngineServices& services,
                      NullGuidCause* cause) {
  NullGuidCause unasked;
  cause = Asked(cause, &unasked);
  try {
    return FromTable(generator, services, cause);
  } catch (const std::exception& failure) {
    // Traced only; the bare throw keeps the exception's type, by which PrintGuid picks its exit
    // status.
    TraceStep(services.prompts, [&] { return std::string("outcome: failed: ") + failure.what(); });
    throw;
  }
}

}  // namespace orvantis
