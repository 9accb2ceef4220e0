// SPDX-License-Identifier: MIT
#include "paradox_tables.h"

#include <dirent.h>
#include <iconv.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <paradox.h>
}

#include "harness.h"
#include "stored_guid_cases.h"

namespace orvantis::test {

namespace {

// Collects what pxlib reports through its error callback. Only the first message is kept, since
// later ones are often mere consequences of it.
struct Errors {
  std::string first;
};

// C linkage because pxlib calls it as a plain C function. The data pointer is the Errors address
// that Document hands to PX_new3.
extern "C" void Record(pxdoc_t*, int, const char* message, void* data) {
  auto* errors = static_cast<Errors*>(data);
  if (errors->first.empty()) errors->first = message;
}

// Owns one pxlib document. errors is declared before doc because members are initialised in that
// order and PX_new3 receives its address; that stored address is also why a Document must not be
// copied or moved.
struct Document {
  Errors errors;
  pxdoc_t* doc = PX_new3(Record, nullptr, nullptr, nullptr, &errors);
  ~Document() { PX_delete(doc); }
  // Throws when the call failed, and also when it claimed success but the callback has recorded a
  // message, so an error stays fatal for each later Check on the same document.
  void Check(bool ok, const char* doing) {
    if (!ok || !errors.first.empty()) {
      throw std::runtime_error(std::string("pxlib: ") + doing + ": " + errors.first);
    }
  }
};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// Values at header offsets that pxlib rewrites from its own model.
void MarkHeaderAsForeign(const std::string& path) {
  // Works on the whole file by path, so pxlib must have finished with it and the stream must be
  // closed.
  std::string table = ReadFile(path);
  table[0x29] = 0x11;  // sort order
  table[0x2D] = 7;     // change counters
  table[0x2E] = 5;
  std::memcpy(&table[0x60], "\x44\x33\x22\x11", 4);  // update time
  WriteFile(path, table);
}

}  // namespace

void MakeParadoxTable(const std::string& path, const ParadoxTableSpec& spec) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "w+"));
  if (!file) throw std::runtime_error("cannot create " + path);
  {
    // The inner scope ends the document while the FILE it writes through is still open.
    Document doc;
    // pxlib takes the field list over and frees it with the document.
    auto* fields = static_cast<pxfield_t*>(
        doc.doc->malloc(doc.doc, spec.fields.size() * sizeof(pxfield_t), "fields"));
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      // The name is copied with pxlib's own allocator, as the document takes it over along with
      // the list.
      fields[i].px_fname = PX_strdup(doc.doc, spec.fields[i].name.c_str());
      fields[i].px_ftype = spec.fields[i].type;
      fields[i].px_flen = spec.fields[i].length;
      fields[i].px_fdc = 0;
    }
    doc.Check(PX_create_fp(doc.doc, fields, static_cast<int>(spec.fields.size()), file.get(),
                           pxfFileTypNonIndexDB) == 0,
              "create");
    doc.Check(PX_set_tablename(doc.doc, "scid") == 0, "name");
    // Set before the first record is put, so records go into a table that is already protected.
    if (!spec.password.empty()) {
      doc.Check(PX_set_parameter(doc.doc, "password", spec.password.c_str()) == 0, "password");
    }
    // Copied by value because PX_put_record wants a writable buffer and the spec is const.
    for (std::string record : spec.records) {
      doc.Check(PX_put_record(doc.doc, record.data()) >= 0, "put");
    }
    PX_close(doc.doc);
  }
  // Flushed explicitly because FileCloser ignores the result of fclose, so a full disk would
  // otherwise pass unnoticed.
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
  file.reset();
  MarkHeaderAsForeign(path);
}

std::vector<std::string> ReadParadoxRecords(const std::string& path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
  if (!file) throw std::runtime_error("cannot open " + path);
  // Declared after the file, so it is destroyed first, while the stream is still open.
  Document doc;
  doc.Check(PX_open_fp(doc.doc, file.get()) == 0, "open");
  std::vector<std::string> records;
  int count = PX_get_num_records(doc.doc);
  for (int i = 0; i < count; ++i) {
    std::string record(static_cast<std::size_t>(PX_get_recordsize(doc.doc)), '\0');
    doc.Check(PX_get_record(doc.doc, i, record.data()) != nullptr, "read");
    records.push_back(record);
  }
  return records;
}

std::vector<ParadoxFieldSpec> ReadParadoxFields(const std::string& path) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
  if (!file) throw std::runtime_error("cannot open " + path);
  Document doc;
  doc.Check(PX_open_fp(doc.doc, file.get()) == 0, "open");
  std::vector<ParadoxFieldSpec> fields;
  for (int i = 0; i < PX_get_num_fields(doc.doc); ++i) {
    pxfield_t* field = PX_get_field(doc.doc, i);
    doc.Check(field != nullptr, "field");
    // The name becomes a std::string here, because the field belongs to the document and dies with
    // it.
    fields.push_back({field->px_fname, field->px_ftype, field->px_flen});
  }
  return fields;
}

// The ranges are half open: 0x06 to 0x09, 0x0A to 0x11 and 0x49 to 0x4C. The bytes that
// MarkHeaderAsForeign sets, such as 0x2D, lie outside them, so a write that resets one is noticed.
bool MayChangeOnInsert(std::size_t offset) {
  bool record_count = offset >= 0x06 && offset < 0x0A;
  bool block_numbers = offset >= 0x0A && offset < 0x12;
  bool auto_inc = offset >= 0x49 && offset < 0x4D;
  return record_count || block_numbers || auto_inc;
}

// The map sorts by name, so two snapshots compare equal whatever order readdir gives.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error("cannot read the folder " + folder);
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") files[name] = ReadFile(folder + "/" + name);
  }
  closedir(dir);
  return files;
}

}  // namespace orvantis::test

namespace orvantis::test {
namespace {

// Case tables as Paradox table files made with pxlib.
class ParadoxTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    if (spec.insert != Insert::kKept) throw std::invalid_argument("no triggers in Paradox");
    ParadoxTableSpec table;
    // Fields come first, because their lengths set the padding of the values below.
    for (const Column& column : spec.columns) table.fields.push_back(Field(column));
    for (const std::vector<Value>& values : spec.records) {
      std::string record;
      for (std::size_t i = 0; i < values.size(); ++i) {
        std::string value = values[i].value_or("");  // blank: all bytes zero
        // Pads or cuts to the field's length: "abc" in a field of 16 bytes gets 13 zero bytes.
        value.resize(static_cast<std::size_t>(table.fields[i].length), '\0');
        record += value;
      }
      table.records.push_back(record);
    }
    MakeParadoxTable(sandbox.TablePath(), table);
    fields_ = table.fields;
    // Comes last, since making the table opens the file for writing twice.
    if (spec.read_only) chmod(sandbox.TablePath().c_str(), 0444);
  }
  std::string Contents(const Sandbox& sandbox) override { return ReadFile(sandbox.TablePath()); }
  std::vector<std::string> StoredData(const Sandbox& sandbox) override {
    std::size_t offset = 0;
    // Sums the lengths before "Data": after a field of 40 bytes the offset is 40. Needs an earlier
    // Make; without a field of exactly that name, at() throws instead of running on.
    for (std::size_t i = 0; fields_.at(i).name != "Data"; ++i) {
      offset += static_cast<std::size_t>(fields_[i].length);
    }
    std::vector<std::string> data;
    for (const std::string& record : ReadParadoxRecords(sandbox.TablePath())) {
      data.push_back(record.substr(offset, 16));
    }
    return data;
  }

 private:
  // Maps a case column to a Paradox field and throws for what this maker does not build, so a case
  // cannot run on a table that differs from its spec. A size of 0 means 16 bytes.
  static ParadoxFieldSpec Field(const Column& column) {
    if (column.key != 0 || column.required || column.fill || column.numbered ||
        !column.generated_from.empty()) {
      throw std::invalid_argument("no such Paradox field made with pxlib: " + column.name);
    }
    const int length = column.size != 0 ? column.size : 16;
    switch (column.type) {
      case ColumnType::kBytes:
        return {column.name, kBytes, length};
      case ColumnType::kText:
        return {column.name, kAlpha, length};
      case ColumnType::kInteger:
      case ColumnType::kUntyped:
        break;
    }
    throw std::invalid_argument("no such Paradox field type: " + column.name);
  }

  std::vector<ParadoxFieldSpec> fields_;
};

}  // namespace

std::unique_ptr<TableMaker> MakeParadoxTables() { return std::make_unique<ParadoxTables>(); }

}  // namespace orvantis::test
