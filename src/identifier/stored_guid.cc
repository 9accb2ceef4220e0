// SPDX-License-Identifier: MIT
#include "identifier/stored_guid.h"

#include "runtime/try_finally.h"
#include "store/guid_table.h"
#include "store/table.h"

namespace orvantis {

namespace {

Guid ReadFirst(TTable& table) {
  TField& data = table.FieldByName(kGuidField);
  Guid stored;
  if (data.IsNull() || !data.GetData(&stored.image)) return kNullGuid;
  return stored;
}

Guid ReadOrStore(TTable& table, const GuidGenerator& generator) {
  if (!table.IsEmpty()) return ReadFirst(table);
  Guid fresh;
  if (!CreateGuid(generator, &fresh)) return kNullGuid;  // a later run tries again
  if (!table.AppendIfEmpty()) {
    // Another run stored the first record while this one waited for the lock.
    return ReadFirst(table);
  }
  table.FieldByName(kGuidField).SetData(fresh.image);
  table.Post();
  if (!table.FlushBuffers()) return ReadFirst(table);  // the other run's record won
  return fresh;
}

}  // namespace

Guid ObtainStoredGuid(const GuidGenerator& generator, const EngineServices& services) {
  TTable table;
  table.SetDatabaseName("Orvantis");
  table.SetTableName(std::string(kGuidTableFile));
  table.SetServices(services);
  if (!table.Exists()) return kNullGuid;
  table.Open();
  Guid result = kNullGuid;
  TryFinally([&] { result = ReadOrStore(table, generator); }, [&] { table.Close(); });
  return result;
}

}  // namespace orvantis
