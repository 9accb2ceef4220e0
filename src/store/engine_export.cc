// SPDX-License-Identifier: MIT
#include "store/engine_export.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "runtime/module.h"
#include "runtime/module_failure.h"
#include "runtime/prompts_bridge.h"

namespace orvantis {

namespace {

// The program's prompts, kept as long as the objects that use them.
struct ImportedServices {
  explicit ImportedServices(const OrvPrompts* table) : prompts(table) {
    // services.prompts points at the member beside it, so the object must stay where it was built:
    // a copy's pointer would still lead to the first one's prompts. Its users hold it by
    // unique_ptr or leave it on the stack.
    services.prompts = &prompts;
  }
  ImportedPrompts prompts;
  EngineServices services;
};

// The C handle with the C++ cursor behind it. The strings live here because the C calls lend bare
// pointers to them: what Read or WriteRefusal gave holds until the next call of the same method or
// the release.
struct ExportedCursor : OrvCursor {
  std::unique_ptr<ImportedServices> services;  // outlives the cursor that uses it
  std::unique_ptr<Cursor> cursor;
  FailureSlot slot;
  std::string unsuitable_kind;
  std::string write_refusal;
};

ExportedCursor& Self(OrvCursor* handle) { return *static_cast<ExportedCursor*>(handle); }

OrvStatus FieldCount(OrvCursor* handle, size_t* count, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] { *count = self.cursor->Fields().size(); });
}

OrvStatus Field(OrvCursor* handle, size_t index, OrvFieldDef* def, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] {
    // at() turns an index past the end into a failure instead of a read beyond the vector. The
    // strings are lent from the cursor's own field list, so the caller copies them before that
    // list can change or go.
    const FieldDef& field = self.cursor->Fields().at(index);
    def->name = field.name.c_str();
    def->required = field.required;
    def->read_only = field.read_only;
    def->unsuitable = field.unsuitable.c_str();
  });
}

OrvStatus IsEmpty(OrvCursor* handle, int* empty, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] { *empty = self.cursor->IsEmpty(); });
}

OrvStatus Read(OrvCursor* handle, size_t field, OrvFieldValue* value, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] {
    // The kind moves into the handle because `read` ends with this block. The head is copied whole
    // whatever the length: a 40-byte value gives length 40 and its first 16 bytes.
    FieldValue read = self.cursor->Read(field);
    self.unsuitable_kind = std::move(read.unsuitable_kind);
    value->blank = read.blank;
    value->length = read.length;
    value->unsuitable_kind = self.unsuitable_kind.c_str();
    std::memcpy(value->head, read.head.data(), read.head.size());
  });
}

OrvStatus ReadOnly(OrvCursor* handle, int* read_only, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] { *read_only = self.cursor->ReadOnly(); });
}

OrvStatus WriteRefusal(OrvCursor* handle, const char** refusal, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] {
    // Three answers share one pointer: null where the engine cannot tell, an empty string for
    // nothing in the way, otherwise the message. Testing `told` keeps the first two apart, since
    // value_or makes both of them empty text.
    std::optional<std::string> told = self.cursor->WriteRefusal();
    self.write_refusal = told.value_or("");
    *refusal = told ? self.write_refusal.c_str() : nullptr;
  });
}

OrvStatus BeginAppendIfEmpty(OrvCursor* handle, int* begun, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] { *begun = self.cursor->BeginAppendIfEmpty(); });
}

OrvStatus Append(OrvCursor* handle, size_t field, const uint8_t value[16], OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] {
    Binary16 bytes;
    std::memcpy(bytes.data(), value, bytes.size());
    self.cursor->Append(field, bytes);
  });
}

OrvStatus Commit(OrvCursor* handle, int* stored, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] { *stored = self.cursor->Commit(); });
}

OrvStatus Close(OrvCursor* handle, OrvFailure* failure) {
  ExportedCursor& self = Self(handle);
  return self.slot.Guard(failure, [&] { self.cursor->Close(); });
}

// Deletes as the derived type, because the C base has no virtual destructor, and on the side that
// allocated the handle.
void ReleaseCursor(OrvCursor* handle) { delete &Self(handle); }

// Filled by position, so the order must follow the members of OrvCursorMethods.
constexpr OrvCursorMethods kCursorMethods = {
    ORV_INTERFACE_VERSION, &FieldCount,         &Field,  &IsEmpty, &Read,  &ReadOnly,
    &WriteRefusal,         &BeginAppendIfEmpty, &Append, &Commit,  &Close, &ReleaseCursor};

OrvCursor* ExportCursor(std::unique_ptr<Cursor> cursor,
                        std::unique_ptr<ImportedServices> services) {
  // Ownership passes to the caller with release(); from then on ReleaseCursor frees the handle.
  // `services` is null for a cursor found through a connection, which borrows the connection's,
  // and set for one from OpenFile, which has no connection to borrow from.
  auto exported = std::make_unique<ExportedCursor>();
  exported->methods = &kCursorMethods;
  exported->services = std::move(services);
  exported->cursor = std::move(cursor);
  return exported.release();
}

struct ExportedConnection : OrvConnection {
  std::unique_ptr<ImportedServices> services;  // outlives the connection that uses it
  std::unique_ptr<Connection> connection;
  FailureSlot slot;
};

ExportedConnection& Self(OrvConnection* handle) {
  return *static_cast<ExportedConnection*>(handle);
}

// The cursor uses the connection's services: the caller releases the cursors
// of a connection before the connection.
OrvStatus FindTable(OrvConnection* handle, const char* table, OrvCursor** cursor,
                    OrvFailure* failure) {
  ExportedConnection& self = Self(handle);
  return self.slot.Guard(failure, [&] {
    // An absent table is a success with a null cursor, so the caller can tell it from a table that
    // failed to open.
    std::unique_ptr<Cursor> found = self.connection->FindTable(table);
    *cursor = found ? ExportCursor(std::move(found), nullptr) : nullptr;
  });
}

void ReleaseConnection(OrvConnection* handle) { delete &Self(handle); }

constexpr OrvConnectionMethods kConnectionMethods = {ORV_INTERFACE_VERSION, &FindTable,
                                                     &ReleaseConnection};

// The engine's functions; set once by the module's entry.
EngineFunctions engine_functions;

// Serves the calls that have no handle to keep a slot in, such as a Connect that fails before its
// connection exists.
FailureSlot& ModuleSlot() {
  static FailureSlot slot;
  return slot;
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

DataSource ToDataSource(const OrvDataSource& source) {
  DataSource result;
  result.name = Text(source.name);
  result.type = Text(source.type);
  for (size_t i = 0; i < source.setting_count; ++i) {
    result.settings.push_back({Text(source.settings[i].key), Text(source.settings[i].value)});
  }
  result.defined_in = Text(source.defined_in);
  // Zero or less means that no deadline was given, and the default of DataSource stays; 5000
  // becomes five seconds.
  if (source.deadline_ms > 0) result.deadline = std::chrono::milliseconds(source.deadline_ms);
  return result;
}

OrvStatus Connect(const OrvDataSource* source, const OrvPrompts* prompts,
                  OrvConnection** connection, OrvFailure* failure) {
  return ModuleSlot().Guard(failure, [&] {
    // The engine gets a reference to the services before they move into the handle. It stays valid
    // because only the unique_ptr moves, not the object on the heap. The caller receives nothing
    // until the last line, so a throw from connect frees both objects and leaves *connection
    // untouched.
    auto services = std::make_unique<ImportedServices>(prompts);
    auto exported = std::make_unique<ExportedConnection>();
    exported->methods = &kConnectionMethods;
    exported->connection = engine_functions.connect(ToDataSource(*source), services->services);
    exported->services = std::move(services);
    *connection = exported.release();
  });
}

OrvStatus OpenFile(const char* path, int64_t deadline_ms, const OrvPrompts* prompts,
                   OrvCursor** cursor, OrvFailure* failure) {
  return ModuleSlot().Guard(failure, [&] {
    auto services = std::make_unique<ImportedServices>(prompts);
    if (deadline_ms > 0) services->services.deadline = std::chrono::milliseconds(deadline_ms);
    std::unique_ptr<Cursor> opened = engine_functions.open_file(path, services->services);
    *cursor = ExportCursor(std::move(opened), std::move(services));
  });
}

// `text` in the caller's buffer, cut to its capacity.
void CopyOut(const std::string& text, char* buffer, size_t capacity) {
  if (capacity == 0) return;
  // One byte is kept for the terminator: with a capacity of 256, a text of 300 bytes leaves as its
  // first 255. A capacity of 0 has no room even for that byte, hence the return above.
  std::size_t size = std::min(text.size(), capacity - 1);
  text.copy(buffer, size);
  buffer[size] = '\0';
}

OrvStatus FindDataSource(const char* name, char* spelled, size_t capacity, int* found,
                         OrvFailure* failure) {
  return ModuleSlot().Guard(failure, [&] {
    std::string spelling;
    *found = engine_functions.find_data_source(name, &spelling) ? 1 : 0;
    CopyOut(spelling, spelled, capacity);
  });
}

OrvStatus CreateTable(const OrvDataSource* source, const OrvPrompts* prompts, char* created,
                      size_t capacity, OrvFailure* failure) {
  return ModuleSlot().Guard(failure, [&] {
    // The stack is enough here: create_table gives back a string, not an object that would go on
    // using the services.
    ImportedServices services(prompts);
    CopyOut(engine_functions.create_table(ToDataSource(*source), services.services), created,
            capacity);
  });
}

OrvStatus CheckSettings(const OrvDataSource* source, OrvFailure* failure) {
  return ModuleSlot().Guard(failure,
                            [&] { engine_functions.check_settings(ToDataSource(*source)); });
}

}  // namespace

const OrvModule* ExportEngine(const EngineFunctions& functions) {
  // A function that the engine lacks becomes a null entry below, which is how the importing side
  // learns of it, and why the wrappers call engine_functions without a null test. The statics are
  // built in the first call only, so a second call with other functions would replace these but
  // not the table.
  engine_functions = functions;
  static const OrvEngineMethods methods = {ORV_INTERFACE_VERSION,
                                           functions.connect ? &Connect : nullptr,
                                           functions.open_file ? &OpenFile : nullptr,
                                           functions.find_data_source ? &FindDataSource : nullptr,
                                           functions.create_table ? &CreateTable : nullptr,
                                           functions.check_settings ? &CheckSettings : nullptr};
  static const OrvModule module = DescribeModule(&methods);
  return &module;
}

}  // namespace orvantis
