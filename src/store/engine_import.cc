// SPDX-License-Identifier: MIT
#include "store/engine_import.h"

#include <algorithm>
#include <vector>

#include "runtime/exception.h"
#include "runtime/module.h"
#include "runtime/module_failure.h"
#include "runtime/prompts_bridge.h"
#include "store/deadline.h"

namespace orvantis {

namespace {

// The program's prompts as the module sees them; shared by a connection and
// the cursors it opens, since the module's objects use them until released.
class PromptsForModule {
 public:
  explicit PromptsForModule(TerminalPrompts* prompts) {
    if (prompts != nullptr) exported_ = std::make_unique<ExportedPrompts>(*prompts);
  }
  const OrvPrompts* Table() const { return exported_ ? exported_->Table() : nullptr; }

 private:
  std::unique_ptr<ExportedPrompts> exported_;
};

// A handle whose table is of another version is not released: its release
// cannot be trusted either.
struct CursorReleaser {
  void operator()(OrvCursor* cursor) const {
    // The version is read before `release`, as a table of another version may hold something else
    // in that place. unique_ptr calls its deleter only for a pointer that is not null, so `cursor`
    // itself needs no test.
    if (cursor->methods != nullptr && cursor->methods->version == ORV_INTERFACE_VERSION) {
      cursor->methods->release(cursor);
    }
  }
};
using CursorHandle = std::unique_ptr<OrvCursor, CursorReleaser>;

struct ConnectionReleaser {
  void operator()(OrvConnection* connection) const {
    if (connection->methods != nullptr && connection->methods->version == ORV_INTERFACE_VERSION) {
      connection->methods->release(connection);
    }
  }
};
using ConnectionHandle = std::unique_ptr<OrvConnection, ConnectionReleaser>;

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// A module's object, owned from the moment its call returns it, so that
// nothing that fails afterwards leaks it. Its table's version is read before
// anything else of it.
template <typename Handle>
Handle Own(typename Handle::pointer object) {
  // Ownership comes before both checks. A null handle runs no releaser, and an object whose table
  // CheckedTable refuses for its version reaches the releaser, which leaves it alone.
  Handle handle(object);
  if (object == nullptr) throw EDBEngineError("The engine returned no object");
  CheckedTable(object->methods, "An engine's object");
  return handle;
}

class ImportedCursor : public Cursor {
 public:
  ImportedCursor(CursorHandle handle, std::shared_ptr<PromptsForModule> prompts)
      : prompts_(std::move(prompts)), handle_(std::move(handle)) {
    // The field list is copied here once, since the strings in `def` belong to the module;
    // Fields() then answers without crossing over. handle_ is already a finished member, so a
    // throw from these calls still releases the module's cursor.
    size_t count = 0;
    Call([&](OrvFailure* f) { return m().field_count(handle_.get(), &count, f); });
    for (size_t i = 0; i < count; ++i) {
      OrvFieldDef def{};
      Call([&](OrvFailure* f) { return m().field(handle_.get(), i, &def, f); });
      fields_.push_back(
          {Text(def.name), def.required != 0, def.read_only != 0, Text(def.unsuitable)});
    }
  }

  const std::vector<FieldDef>& Fields() const override { return fields_; }

  bool IsEmpty() override { return Flag(m().is_empty); }

  FieldValue Read(std::size_t field) override {
    OrvFieldValue read{};
    Call([&](OrvFailure* f) { return m().read(handle_.get(), field, &read, f); });
    FieldValue value;
    value.blank = read.blank != 0;
    value.length = static_cast<std::size_t>(read.length);
    value.unsuitable_kind = Text(read.unsuitable_kind);
    std::copy(std::begin(read.head), std::end(read.head), value.head.begin());
    return value;
  }

  // Spelled out because Flag is not const.
  bool ReadOnly() const override {
    int read_only = 0;
    Call([&](OrvFailure* f) { return m().read_only(handle_.get(), &read_only, f); });
    return read_only != 0;
  }

  std::optional<std::string> WriteRefusal() const override {
    const char* refusal = nullptr;
    Call([&](OrvFailure* f) { return m().write_refusal(handle_.get(), &refusal, f); });
    // Null means that the engine cannot tell, empty that nothing is in the way; Text alone would
    // merge the two.
    if (refusal == nullptr) return std::nullopt;
    return Text(refusal);
  }

  bool BeginAppendIfEmpty() override { return Flag(m().begin_append_if_empty); }

  void Append(std::size_t field, const Binary16& value) override {
    Call([&](OrvFailure* f) { return m().append(handle_.get(), field, value.data(), f); });
  }

  bool Commit() override { return Flag(m().commit); }

  // The handle stays owned after this and is released by the destructor, so a cursor dropped
  // without Close is still freed. A failure to close can be reported only here.
  void Close() override {
    Call([&](OrvFailure* f) { return m().close(handle_.get(), f); });
  }

 private:
  const OrvCursorMethods& m() const { return *handle_->methods; }

  template <typename Body>
  static void Call(Body&& body) {
    CheckedCall(std::forward<Body>(body));
  }

  // For the methods whose one answer is a C int used as a bool: any value but 0 is true. A failed
  // call throws out of Call, so the initial 0 is never taken for an answer.
  bool Flag(OrvStatus (*method)(OrvCursor*, int*, OrvFailure*)) {
    int flag = 0;
    Call([&](OrvFailure* f) { return method(handle_.get(), &flag, f); });
    return flag != 0;
  }

  std::shared_ptr<PromptsForModule> prompts_;  // outlives the handle that uses it
  CursorHandle handle_;
  std::vector<FieldDef> fields_;
};

class ImportedConnection : public Connection {
 public:
  ImportedConnection(ConnectionHandle handle, std::shared_ptr<PromptsForModule> prompts)
      : prompts_(std::move(prompts)), handle_(std::move(handle)) {}

  // The layer closes and releases a cursor before the connection it came from.
  std::unique_ptr<Cursor> FindTable(const std::string& table_name) override {
    OrvCursor* cursor = nullptr;
    CheckedCall([&](OrvFailure* f) {
      return handle_->methods->find_table(handle_.get(), table_name.c_str(), &cursor, f);
    });
    // Null is the answer for an absent table and has to be caught before Own, which treats a null
    // object as a failure.
    if (cursor == nullptr) return nullptr;
    CursorHandle owned = Own<CursorHandle>(cursor);
    return std::make_unique<ImportedCursor>(std::move(owned), prompts_);
  }

 private:
  std::shared_ptr<PromptsForModule> prompts_;
  ConnectionHandle handle_;
};

// `source` as the C interface carries it, valid as long as `source`.
class CDataSource {
 public:
  explicit CDataSource(const DataSource& source) {
    // The settings are all added before data() is taken below, since a growing vector moves its
    // elements.
    for (const DataSourceSetting& setting : source.settings) {
      settings_.push_back({setting.key.c_str(), setting.value.c_str()});
    }
    c_ = {source.name.c_str(),       source.type.c_str(),
          settings_.data(),          settings_.size(),
          source.defined_in.c_str(), static_cast<int64_t>(source.deadline.count())};
  }
  // A copy's c_ would still point at the settings_ of the first object.
  CDataSource(const CDataSource&) = delete;
  CDataSource& operator=(const CDataSource&) = delete;
  const OrvDataSource* get() const { return &c_; }

 private:
  std::vector<OrvSetting> settings_;
  OrvDataSource c_;
};

}  // namespace

std::unique_ptr<Connection> EngineModule::Connect(const DataSource& source,
                                                  const EngineServices& services) const {
  if (methods_->connect == nullptr) throw EDBEngineError("The engine serves no data sources");
  auto prompts = std::make_shared<PromptsForModule>(services.prompts);
  // The C form of the source ends with this call, so the module has to copy what it keeps, as
  // ToDataSource does. The prompts are needed as long as the connection, hence the shared_ptr that
  // moves into it.
  CDataSource c_source(source);
  OrvConnection* connection = nullptr;
  CheckedCall([&](OrvFailure* f) {
    return methods_->connect(c_source.get(), prompts->Table(), &connection, f);
  });
  ConnectionHandle owned = Own<ConnectionHandle>(connection);
  return std::make_unique<ImportedConnection>(std::move(owned), std::move(prompts));
}

std::unique_ptr<Cursor> EngineModule::OpenFile(const std::string& path,
                                               const EngineServices& services) const {
  if (methods_->open_file == nullptr) throw EDBEngineError("The engine opens no table files");
  auto prompts = std::make_shared<PromptsForModule>(services.prompts);
  OrvCursor* cursor = nullptr;
  // A limit crosses in either case: the run's own where one is set, so 2500 ms goes over as 2500,
  // otherwise kTableFileDeadline.
  const std::chrono::milliseconds deadline = services.deadline.value_or(kTableFileDeadline);
  CheckedCall([&](OrvFailure* f) {
    return methods_->open_file(path.c_str(), static_cast<int64_t>(deadline.count()),
                               prompts->Table(), &cursor, f);
  });
  CursorHandle owned = Own<CursorHandle>(cursor);
  return std::make_unique<ImportedCursor>(std::move(owned), std::move(prompts));
}

bool EngineModule::FindDataSource(const std::string& name, std::string* spelled) const {
  if (methods_->find_data_source == nullptr) return false;
  // At most 255 bytes of spelling fit beside the terminator. *spelled is overwritten even when
  // nothing was found, but keeps its value when the engine has no such function or the call fails.
  char spelling[256] = {};
  int found = 0;
  CheckedCall([&](OrvFailure* f) {
    return methods_->find_data_source(name.c_str(), spelling, sizeof spelling, &found, f);
  });
  *spelled = spelling;
  return found != 0;
}

std::string EngineModule::CreateTable(const DataSource& source,
                                      const EngineServices& services) const {
  if (methods_->create_table == nullptr) throw EDBEngineError("The engine creates no tables");
  // Not shared as in Connect, because no object of the module comes back that would use the
  // prompts later.
  PromptsForModule prompts(services.prompts);
  CDataSource c_source(source);
  char created[1024] = {};
  CheckedCall([&](OrvFailure* f) {
    return methods_->create_table(c_source.get(), prompts.Table(), created, sizeof created, f);
  });
  return created;
}

void EngineModule::CheckSettings(const DataSource& source) const {
  // A missing function counts as acceptance here, while in Connect, OpenFile and CreateTable it is
  // an error.
  if (methods_->check_settings == nullptr) return;
  CDataSource c_source(source);
  CheckedCall([&](OrvFailure* f) { return methods_->check_settings(c_source.get(), f); });
}

EngineModule LoadEngine(const ModuleFile& module) {
  // The name must match the extern "C" function that the module defines. EngineModule keeps only a
  // pointer to the table, so the module has to stay loaded for as long as the result is used.
  return EngineModule(LoadModule<OrvEngineMethods>(module, "orvantis_engine_entry"));
}

}  // namespace orvantis
