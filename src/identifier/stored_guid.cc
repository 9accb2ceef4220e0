// SPDX-License-Identifier: MIT
#include "identifier/stored_guid.h"

#include "runtime/try_finally.h"
#include "store/guid_table.h"
#include "store/table.h"

namespace orvantis {

namespace {

Guid ReadFirst(TTable& table, NullGuidCause* cause, TerminalPrompts* trace) {
  TField& data = table.FieldByName(kGuidField);
  Guid stored;
  if (data.IsNull() || !data.GetData(&stored.image)) {
    TraceStep(trace, [] { return "outcome: the first record's Data is blank: the null GUID"; });
    *cause = NullGuidCause::kBlankValue;
    return kNullGuid;
  }
  TraceStep(trace, [] { return "outcome: the GUID of the first record"; });
  return stored;
}

Guid ReadOrStore(TTable& table, const GuidGenerator& generator, NullGuidCause* cause,
                 TerminalPrompts* trace) {
  if (!table.IsEmpty()) return ReadFirst(table, cause, trace);
  TraceStep(trace, [] { return "the table is empty: a new GUID is stored"; });
  Guid fresh;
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
  if (!table.FlushBuffers()) {
    TraceStep(trace, [] { return "another run's record was committed first"; });
    return ReadFirst(table, cause, trace);
  }
  TraceStep(trace, [] { return "outcome: the new GUID, stored"; });
  return fresh;
}

Guid FromTable(const GuidGenerator& generator, const EngineServices& services,
               NullGuidCause* cause) {
  TTable table;
  table.SetDatabaseName(kGuidDataSource);
  table.SetTableName(std::string(kGuidTableFile));
  table.SetServices(services);
  if (!table.Exists()) {
    TraceStep(services.prompts, [] {
      return "outcome: no table " + std::string(kGuidTableFile) + ": the null GUID";
    });
    *cause = NullGuidCause::kNoTable;
    return kNullGuid;
  }
  table.Open();
  Guid result = kNullGuid;
  TryFinally([&] { result = ReadOrStore(table, generator, cause, services.prompts); },
             [&] { table.Close(); });
  return result;
}

}  // namespace

Guid ObtainStoredGuid(const GuidGenerator& generator, const EngineServices& services,
                      NullGuidCause* cause) {
  NullGuidCause unasked;
  if (cause == nullptr) cause = &unasked;
  *cause = NullGuidCause::kNone;
  try {
    return FromTable(generator, services, cause);
  } catch (const std::exception& failure) {
    TraceStep(services.prompts, [&] { return std::string("outcome: failed: ") + failure.what(); });
    throw;
  }
}

}  // namespace orvantis
