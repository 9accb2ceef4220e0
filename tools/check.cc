// SPDX-License-Identifier: MIT
#include "tools/check.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>

#include "identifier/guid.h"
#include "runtime/exception.h"
#include "runtime/io_error.h"
#include "runtime/module.h"
#include "runtime/visible_text.h"
#include "store/connect.h"
#include "store/data_source_kinds.h"
#include "store/engine_import.h"
#include "store/file_system.h"
#include "store/guid_table.h"
#include "store/table_file.h"
#include "tools/writable_path.h"

namespace orvantis::tool {

namespace {

// Long enough for a server on the network to answer a connection, short
// enough that a check never stands waiting for one that does not: a run's
// own waits may be a minute.
constexpr std::chrono::milliseconds kCheckBound{2000};

// One string for the search through the connection, the search for the file in a folder and the
// messages, so that all of them name the same table.
const std::string kTable(kGuidTableFile);

// The steps as they are taken; the first that fails ends those that need it.
class Steps {
 public:
  // The report is borrowed and must outlive this object.
  explicit Steps(CheckReport* report) : report_(report) {}

  // The empty remedy and the 0 are fillers: CheckReport::Status() reads the status of a failed
  // step alone.
  void Holds(std::string step, std::string detail) {
    report_->steps.push_back({std::move(step), StepState::kHolds, std::move(detail), "", 0});
  }
  // `status` becomes the result of the whole check if this is the first failure in the report;
  // later failures are listed but do not change it.
  void Fails(std::string step, std::string detail, std::string remedy, int status) {
    report_->steps.push_back(
        {std::move(step), StepState::kFails, std::move(detail), std::move(remedy), status});
  }
  // A step that the data source does not let the check decide: no failure.
  void Unknown(std::string step, std::string detail) {
    report_->steps.push_back({std::move(step), StepState::kUnknown, std::move(detail), "", 0});
  }
  // Looks at the whole report, not just at the last step. A kUnknown step does not count, so an
  // undecided write still lets CheckOpenTable predict a stored GUID.
  bool Failed() const { return report_->Status() != kCheckHolds; }

 private:
  CheckReport* report_;
};

// The line of the data-source file that opens the definition; nothing where
// the definition is no file's (a DSN of the driver manager).
std::optional<int> DefinitionLine(const DataSource& source) {
  // The file is read a second time just for the line number. When it cannot be read, or holds no
  // such section, the message merely loses its ", line N".
  std::optional<std::string> text;
  try {
    text = ReadDataSourceText({source.defined_in, false});
  } catch (const Exception&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  // Lines count from 1, and the first header that matches the name wins. The header parser is told
  // which line is the first of the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    std::optional<std::string> section = SectionHeaderName(line, number == 1);
    if (section && SameName(*section, source.name)) return number;
  }
  return std::nullopt;
}

std::string DefinitionText(const DataSource& source) {
  std::string text = "'" + source.name + "' of type " + source.type + " in " + source.defined_in;
  if (std::optional<int> line = DefinitionLine(source)) text += ", line " + std::to_string(*line);
  return text;
}

// Made for the report alone: LoadEngine gets the ModuleFile, not this path, so a change here does
// not change what is loaded.
std::string ModulePath(const ModuleFile& module) {
#if defined(_WIN32)
  return ModuleDirectory() + "\\" + module.name + ".dll";
#else
  return ModuleDirectory() + "/" + module.name + ".so";
#endif
}

// Whether the module loads; a failure names the file and its package.
bool CheckModule(Steps& steps, const ModuleFile& module) {
  try {
    LoadEngine(module);
  } catch (const Exception& failure) {
    steps.Fails("module", failure.Message(), std::string("install the package ") + module.package,
                kCheckDefinition);
    return false;
  }
  steps.Holds("module", ModulePath(module) + " (package " + module.package + ")");
  return true;
}

// The definition, its kind and the module of its engine; the definition.
std::optional<DataSource> CheckDefinition(Steps& steps, const std::string& name) {
  // Declared outside the try block because the steps after the lookup still need it.
  DataSource source;
  try {
    source = LookUpDataSource(name);
  } catch (const Exception& failure) {
    steps.Fails("definition", failure.Message(),
                "define it: orvantis-datasource add " + name + " ...", kCheckDefinition);
    return std::nullopt;
  }
  // The null test must come first, as BuiltHere takes a reference. CheckConnection, CheckOpenTable
  // and CheckTable later dereference FindDataSourceKind(source.type) untested; they rely on this
  // return for unknown types.
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  if (kind == nullptr || !BuiltHere(*kind)) {
    std::string why =
        kind == nullptr ? "an unknown type" : std::string("not available here: ") + kind->instead;
    steps.Fails("definition", DefinitionText(source) + ": " + why, "give it a type of this system",
                kCheckDefinition);
    return std::nullopt;
  }
  // Recorded before the module is tried, so that a module that does not load still leaves the
  // definition shown as good.
  steps.Holds("definition", DefinitionText(source));
  // A folder's module is told once its table file shows which it needs.
  if (std::optional<ModuleFile> module = EngineModuleOf(*kind)) {
    if (!CheckModule(steps, *module)) return std::nullopt;
  }
  return source;
}

std::string DeadlineText(const DataSource& source, const EngineServices& services) {
  // A deadline given with the services wins over the one in the definition. The division by 1000.0
  // keeps fractions: 1500 ms reads "1.5 s", 60000 ms reads "60 s".
  std::chrono::milliseconds deadline = services.deadline.value_or(source.deadline);
  std::ostringstream text;
  text << deadline.count() / 1000.0;
  return text.str() + " s";
}

std::unique_ptr<Connection> CheckConnection(Steps& steps, const DataSource& source,
                                            const EngineServices& services) {
  const DataSourceKind& kind = *FindDataSourceKind(source.type);
  // A copy, so that `services` keeps the deadline of a real run for the remedy text below.
  EngineServices bounded = services;
  // The bound only ever shortens a server's deadline: 60 s becomes 2 s, while 500 ms stays 500 ms.
  // A folder's deadline is passed on as it came.
  if (!kind.folder)
    bounded.deadline = std::min(services.deadline.value_or(source.deadline), kCheckBound);
  try {
    std::unique_ptr<Connection> connection = ConnectDataSource(source, bounded);
    steps.Holds("connection", WhereText(kind, source));
    return connection;
  } catch (const Exception& failure) {
    // The remedy is made from `services`, not `bounded`: with a deadline of 60 s it says "60 s",
    // although this check gave up after 2.
    std::string remedy = kind.folder ? "make the folder reachable (a share mounted, the path right)"
                                     : "start the server or make it reachable; a run waits for it "
                                       "up to its deadline of " +
                                           DeadlineText(source, services);
    steps.Fails("connection", MessageWithSystemWords(failure), remedy, kCheckUnreachable);
    return nullptr;
  }
}

// A folder's table file: the Paradox engine's module, where the file is
// Paradox's, and the file and folder that a first write changes.
bool CheckTableFile(Steps& steps, const DataSource& source, bool empty_checked) {
  // Called in two ways. With `empty_checked` false it tells which module the file needs; with true
  // it tests whether a first write could go through. An unset path means the working directory.
  std::string folder = source.Setting("path").empty() ? "." : source.Setting("path");
  std::optional<std::string> path = FindTableFile(folder, kTable);
  // No file means no step and no failure here; CheckTable reports a missing table itself.
  if (!path) return true;
  TableFileKind kind = IdentifyTableFile(*path);
  if (!empty_checked) {
    if (kind == TableFileKind::kParadox) return CheckModule(steps, EngineModuleNamed("paradox"));
    steps.Holds("module", "none: the program reads SQLite table files itself");
    return true;
  }
  // `why` lives through the whole if chain: an empty text means writable, and the next branch
  // fills it again for the folder. One step at most comes out, the file's trouble before the
  // folder's.
  if (std::string why = WhyNotWritable(*path); !why.empty()) {
    steps.Fails("table file", "cannot write " + *path + ": " + why, "let this user write the file",
                kCheckTable);
  } else if (kind == TableFileKind::kSqlite && !(why = WhyNotWritable(folder)).empty()) {
    // SQLite writes its journal beside the table file.
    steps.Fails("table file", "cannot write in the folder " + folder + ": " + why,
                "let this user write in the folder, where the write keeps its journal",
                kCheckTable);
  } else {
    steps.Holds("table file", *path + " and its folder can be written");
  }
  // True even after a failed write test: false is kept for a module that does not load, and the
  // caller finds the other failures through Steps::Failed().
  return true;
}

// The field Data; false where it cannot hold the GUID.
std::optional<std::size_t> CheckDataField(Steps& steps, const Cursor& cursor) {
  const std::vector<FieldDef>& fields = cursor.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The first field of that name decides, and its index is what CheckRecord reads from and
    // CheckOtherFields leaves out.
    if (!SameName(fields[i].name, std::string(kGuidField))) continue;
    if (!fields[i].unsuitable.empty()) {
      steps.Fails("field Data", "cannot hold a GUID: " + fields[i].unsuitable,
                  "make Data a field of bytes (or create the table anew with create-table)",
                  kCheckTable);
      return std::nullopt;
    }
    if (fields[i].read_only) {
      steps.Fails("field Data", "is computed by the database and cannot be written",
                  "make Data a plain field of bytes", kCheckTable);
      return std::nullopt;
    }
    steps.Holds("field Data", "can hold the 16 bytes of a GUID");
    return i;
  }
  steps.Fails("field Data", "the table has no field Data",
              "add a field Data of bytes (or create the table anew with create-table)",
              kCheckTable);
  return std::nullopt;
}

// The fields that a new record leaves blank.
void CheckOtherFields(Steps& steps, const Cursor& cursor, std::size_t data) {
  const std::vector<FieldDef>& fields = cursor.Fields();
  std::string blank_refused;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Only a field that demands a value and that a writer could fill stands in the way. Data
    // itself gets the GUID, and a read-only field takes no value from a writer.
    if (i == data || !fields[i].required || fields[i].read_only) continue;
    blank_refused += (blank_refused.empty() ? "" : ", ") + VisibleQuoted(fields[i].name);
  }
  if (blank_refused.empty()) {
    steps.Holds("other fields", "a new record may leave them blank");
  } else {
    steps.Fails("other fields",
                "a new record leaves blank, but must give a value to: " + blank_refused,
                "give these fields a default, or let them be blank", kCheckTable);
  }
}

// The first record, which a run shows.
void CheckRecord(Steps& steps, Cursor& cursor, std::size_t data, CheckReport* report) {
  FieldValue value = cursor.Read(data);
  // Blank is tested first because it has its own outcome and status: a run shows the null GUID
  // rather than failing.
  if (value.blank) {
    steps.Fails("record", "the first record's Data is blank",
                "give the record its GUID, or remove it so that a run stores one", kCheckNullGuid);
    report->outcome = "a run shows the null GUID";
  } else if (!value.unsuitable_kind.empty() || value.length != value.head.size()) {
    // The kind goes before the length: an unsuitable kind "text" reads "a text value", while a
    // suitable value of 12 bytes reads "12 bytes".
    std::string held = !value.unsuitable_kind.empty() ? "a " + value.unsuitable_kind + " value"
                                                      : std::to_string(value.length) + " bytes";
    steps.Fails("record", "the first record's Data holds " + held + ", not the 16 bytes of a GUID",
                "give the record its GUID's 16 bytes", kCheckTable);
    report->outcome = "a run fails on the stored value";
  } else {
    Guid guid;
    // Reached only when the value's length equals the size of `head`, so the image is the entire
    // value and not a cut one.
    guid.image = value.head;
    steps.Holds("record", "GUID " + GuidToText(guid));
    report->outcome = "a run shows the stored GUID";
  }
}

void CheckOpenTable(Steps& steps, Cursor& cursor, const DataSource& source, CheckReport* report) {
  std::optional<std::size_t> data = CheckDataField(steps, cursor);
  if (!data) {
    report->outcome = "a run fails on the table's shape";
    return;
  }
  // A table with a record is only read by a run, so the tests for writing below are left out.
  if (!cursor.IsEmpty()) {
    CheckRecord(steps, cursor, *data, report);
    return;
  }
  CheckOtherFields(steps, cursor, *data);
  if (cursor.ReadOnly()) {
    steps.Fails("write",
                "the table is empty and cannot be written here: a read-only server, database "
                "or file, or no privilege to insert into it",
                "grant this login INSERT on the table, or name a server that takes writes",
                kCheckTable);
  } else if (std::optional<std::string> refusal = cursor.WriteRefusal(); !refusal) {
    // WriteRefusal has three answers: no value when the source cannot tell, an empty text when
    // nothing stands in the way, and otherwise the reason.
    steps.Unknown("write",
                  "the data source does not tell whether this login may add the first record; a "
                  "run finds out");
  } else if (!refusal->empty()) {
    steps.Fails("write", *refusal,
                "remove what stands in the way of the first record (grant the privilege, take "
                "away the file), or create the table anew with create-table",
                kCheckTable);
  } else {
    steps.Holds("write", "the empty table takes the first record");
  }
  const DataSourceKind& kind = *FindDataSourceKind(source.type);
  if (kind.folder) CheckTableFile(steps, source, true);
  // Decided last, since the other fields, the write and the table file may each have added a
  // failure.
  report->outcome =
      steps.Failed() ? "a run fails to store the first GUID" : "a run stores the first GUID";
}

void CheckTable(Steps& steps, Connection& connection, const DataSource& source,
                CheckReport* report) {
  const bool folder = FindDataSourceKind(source.type)->folder;
  std::unique_ptr<Cursor> cursor;
  try {
    cursor = connection.FindTable(kTable);
  } catch (const Exception&) {
    // A folder's Paradox table opens through its module: a module that does
    // not load is told as such.
    if (folder && !CheckTableFile(steps, source, false)) return;
    // Passed on to CheckDataSource, which tells an ended wait from other failures. After a module
    // failure the return above avoids a second, vaguer step.
    throw;
  }
  // A null cursor means that the table is absent, which is no exception: a run then shows the null
  // GUID.
  if (!cursor) {
    steps.Fails("table", "no table " + kTable + " in data source '" + source.name + "'",
                "orvantis-datasource create-table " + source.name, kCheckNullGuid);
    report->outcome = "a run shows the null GUID";
    return;
  }
  steps.Holds("table", kTable + " is present");
  if (folder) CheckTableFile(steps, source, false);  // names the module that opened it
  CheckOpenTable(steps, *cursor, source, report);
  // Nothing was written: a failure to let go of the table changes nothing
  // that a run would meet.
  try {
    cursor->Close();
  } catch (const Exception&) {
  }
}

}  // namespace

int CheckReport::Status() const {
  // Steps stand in the order taken, so the earliest failure gives the status; a report without
  // failures, even with unknown steps, holds.
  for (const CheckStep& step : steps) {
    if (step.state == StepState::kFails) return step.status;
  }
  return kCheckHolds;
}

CheckReport CheckDataSource(const std::string& name, EngineServices services) {
  CheckReport report;
  report.name = name;
  // The outcome for every early end; CheckTable replaces it once it knows better.
  report.outcome = "a run fails";
  Steps steps(&report);
  std::optional<DataSource> source = CheckDefinition(steps, name);
  if (!source) return report;
  std::unique_ptr<Connection> connection = CheckConnection(steps, *source, services);
  if (!connection) return report;
  try {
    // Only this stage needs the handlers, as the two before it turn their exceptions into steps.
    // The cursor ends inside the call, before the connection it came from.
    CheckTable(steps, *connection, *source, &report);
  } catch (const EWaitEnded& failure) {
    // A wait that ran out says nothing about the table's state, so it counts as unreachable and
    // the advice is to try again, not to repair.
    steps.Fails("table", failure.Message(), "try again when the table is free", kCheckUnreachable);
  } catch (const Exception& failure) {
    steps.Fails("table", MessageWithSystemWords(failure), "repair the table, or create it anew",
                kCheckTable);
  }
  return report;
}

}  // namespace orvantis::tool
