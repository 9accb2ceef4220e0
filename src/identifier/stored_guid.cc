// SPDX-License-Identifier: MIT
#include "identifier/stored_guid.h"

#include "runtime/try_finally.h"
#include "store/guid_table.h"
#include "store/table.h"

namespace orvantis {

namespace {

Guid ReadFirst(TTable& table, NullGuidCause* cause) {
  TField& data = table.FieldByName(kGuidField);
  Guid stored;
  if (data.IsNull() || !data.GetData(&stored.image)) {
    *cause = NullGuidCause::kBlankValue;
    return kNullGuid;
  }
  return stored;
}

Guid ReadOrStore(TTable& table, const GuidGenerator& generator, NullGuidCause* cause) {
  if (!table.IsEmpty()) return ReadFirst(table, cause);
  Guid fresh;
  if (!CreateGuid(generator, &fresh)) {
    *cause = NullGuidCause::kNoFreshGuid;  // a later run tries again
    return kNullGuid;
  }
  if (!table.AppendIfEmpty()) {
    // Another run stored the first record while this one waited for the lock.
    return ReadFirst(table, cause);
  }
  table.FieldByName(kGuidField).SetData(fresh.image);
  table.Post();
  if (!table.FlushBuffers()) return ReadFirst(table, cause);  // the other run's record won
  return fresh;
}

}  // namespace

Guid ObtainStoredGuid(const GuidGenerator& generator, const EngineServices& services,
                      NullGuidCause* cause) {
  NullGuidCause unasked;
  if (cause == nullptr) cause = &unasked;
  *cause = NullGuidCause::kNone;
  TTable table;
  table.SetDatabaseName(kGuidDataSource);
  table.SetTableName(std::string(kGuidTableFile));
  table.SetServices(services);
  if (!table.Exists()) {
    *cause = NullGuidCause::kNoTable;
    return kNullGuid;
  }
  table.Open();
  Guid result = kNullGuid;
  TryFinally([&] { result = ReadOrStore(table, generator, cause); }, [&] { table.Close(); });
  return result;
}

}  // namespace orvantis
