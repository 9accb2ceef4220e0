// SPDX-License-Identifier: MIT
#include "identifier/stored_guid.h"

#include <optional>
#include <string>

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

// The layer's read of an open table: nothing where it is empty.
std::optional<Guid> ReadOpen(TTable& table, NullGuidCause* cause) {
  if (table.IsEmpty()) return std::nullopt;
  return ReadFirst(table, cause);
}

Guid StoreFirst(TTable& table, const GuidGenerator& generator, NullGuidCause* cause) {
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

// Opens the GUID table of `data_source`; false where it is absent.
bool OpenGuidTable(TTable& table, const std::string& data_source, const EngineServices& services) {
  table.SetDatabaseName(data_source);
  table.SetTableName(std::string(kGuidTableFile));
  table.SetServices(services);
  if (!table.Exists()) return false;
  table.Open();
  return true;
}

NullGuidCause* Asked(NullGuidCause* cause, NullGuidCause* unasked) {
  if (cause == nullptr) cause = unasked;
  *cause = NullGuidCause::kNone;
  return cause;
}

}  // namespace

std::optional<Guid> ReadStoredGuid(const EngineServices& services, NullGuidCause* cause,
                                   const std::string& data_source) {
  NullGuidCause unasked;
  cause = Asked(cause, &unasked);
  TTable table;
  if (!OpenGuidTable(table, data_source, services)) {
    *cause = NullGuidCause::kNoTable;
    return kNullGuid;
  }
  std::optional<Guid> result;
  TryFinally([&] { result = ReadOpen(table, cause); }, [&] { table.Close(); });
  return result;
}

Guid ObtainStoredGuid(const GuidGenerator& generator, const EngineServices& services,
                      NullGuidCause* cause) {
  NullGuidCause unasked;
  cause = Asked(cause, &unasked);
  TTable table;
  if (!OpenGuidTable(table, kGuidDataSource, services)) {
    *cause = NullGuidCause::kNoTable;
    return kNullGuid;
  }
  Guid result = kNullGuid;
  TryFinally(
      [&] {
        std::optional<Guid> stored = ReadOpen(table, cause);
        result = stored ? *stored : StoreFirst(table, generator, cause);
      },
      [&] { table.Close(); });
  return result;
}

}  // namespace orvantis
