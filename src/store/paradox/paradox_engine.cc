// SPDX-License-Identifier: MIT
// The Paradox engine: legacy table files of a directory data source. A read
// takes the field names from the header and the first record from the first
// block of the chain itself: pxlib walks the whole chain to open a table. The
// first write goes through pxlib, which writes only into a scratch copy. This
// is the one file that uses pxlib; it stands between the library and the
// user's file: it checks the file before the library reads it, and never lets
// the library print or decrypt on its own.
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <paradox.h>
// Exported by pxlib but not declared in its header.
long px_passwd_checksum(const char* password);
void px_decrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long encryption,
                         unsigned long blocksize, unsigned long blockno);
}

#include "runtime/exception.h"
#include "store/deadline.h"
#include "store/file_system.h"
#include "store/paradox/file_lock.h"
#include "store/paradox/paradox_chain.h"
#include "store/paradox/paradox_companions.h"
#include "store/paradox/paradox_engine.h"
#include "store/paradox/paradox_field_names.h"
#include "store/paradox/paradox_patch.h"
#include "store/paradox/table_io.h"
#include "store/paradox_header.h"

namespace orvantis::paradox {

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The first error that pxlib reported. Filled from C, so it neither allocates
// nor throws; the caller throws once the C call has returned.
struct PxErrors {
  char first[256] = {};
  bool any = false;
};

extern "C" void RecordPxError(pxdoc_t*, int, const char* message, void* data) {
  auto* errors = static_cast<PxErrors*>(data);
  if (errors == nullptr || errors->any) return;
  errors->any = true;
  std::snprintf(errors->first, sizeof errors->first, "%s",
                message != nullptr ? message : "unknown error");
}

// One pxlib document over a FILE that the caller owns (pxlib does not close it).
class PxDocument {
 public:
  explicit PxDocument(std::string path) : path_(std::move(path)) {
    doc_ = PX_new3(RecordPxError, nullptr, nullptr, nullptr, &errors_);
    if (doc_ == nullptr) Fail("open");
  }
  PxDocument(const PxDocument&) = delete;
  PxDocument& operator=(const PxDocument&) = delete;
  ~PxDocument() { PX_delete(doc_); }

  pxdoc_t* get() const { return doc_; }

  // Throws what pxlib reported when `ok` is false or an error was recorded.
  void Check(bool ok, const std::string& doing) const {
    if (!ok || errors_.any) Fail(doing);
  }

 private:
  [[noreturn]] void Fail(const std::string& doing) const {
    std::string why = errors_.any ? errors_.first : "the engine gave no reason";
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    throw EDBEngineError("Cannot " + doing + " table " + path_ + ": " + why);
  }

  std::string path_;
  PxErrors errors_;
  pxdoc_t* doc_ = nullptr;
};

const char* TypeName(std::uint8_t type) {
  switch (type) {
    case 0x01:
      return "Alpha";
    case 0x02:
      return "Date";
    case 0x03:
      return "Short";
    case 0x04:
      return "Long";
    case 0x05:
      return "Money";
    case 0x06:
      return "Number";
    case 0x09:
      return "Logical";
    case 0x0C:
      return "Memo";
    case 0x0D:
      return "Binary";
    case 0x0E:
      return "Formatted memo";
    case 0x0F:
      return "OLE";
    case 0x10:
      return "Graphic";
    case 0x14:
      return "Time";
    case 0x15:
      return "Timestamp";
    case kParadoxAutoInc:
      return "AutoInc";
    case kParadoxBcd:
      return "BCD";
    case kParadoxBytes:
      return "Bytes";
  }
  return "unknown";
}

// Why a field cannot hold a GUID's 16 bytes, or "".
std::string Unsuitability(const ParadoxField& field) {
  if (field.type != kParadoxBytes) {
    return std::string("it is of type ") + TypeName(field.type) + ", not Bytes";
  }
  if (field.length != 16) return "it is " + std::to_string(field.length) + " bytes long, not 16";
  return "";
}

// An AutoInc value as a record stores it: big-endian with the sign bit flipped.
void PutAutoInc(std::uint8_t* at, std::uint32_t value) {
  value ^= 0x80000000u;
  for (int i = 3; i >= 0; --i, value >>= 8) at[i] = static_cast<std::uint8_t>(value);
}

File ScratchCopy(const Bytes& image, const std::string& path) {
  // Unnamed and gone when closed, even when the process is killed.
  File scratch(OpenScratchStream());
  if (!scratch) {
    throw EDBEngineError("Cannot make a scratch copy of table " + path + ": " + LastIoFailure());
  }
  if (std::fwrite(image.data(), 1, image.size(), scratch.get()) != image.size() ||
      std::fflush(scratch.get()) != 0) {
    throw EDBEngineError("Cannot make a scratch copy of table " + path + ": " + strerror(errno));
  }
  std::rewind(scratch.get());
  return scratch;
}

// The same fields at the same places, in blocks of the same size.
bool SameLayout(const ParadoxHeader& a, const ParadoxHeader& b) {
  if (a.record_size != b.record_size || a.header_size != b.header_size ||
      a.block_size != b.block_size || a.version != b.version || a.encryption != b.encryption ||
      a.fields.size() != b.fields.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    if (a.fields[i].type != b.fields[i].type || a.fields[i].length != b.fields[i].length) {
      return false;
    }
  }
  return true;
}

ReadBytes ReaderOf(const Bytes& image) {
  return [&image](std::uint64_t offset, std::size_t size, std::uint8_t* out) {
    std::copy_n(image.begin() + static_cast<long>(offset), size, out);
  };
}

class ParadoxCursor : public Cursor {
 public:
  ParadoxCursor(std::string path, const EngineServices& services)
      : path_(std::move(path)),
        services_(services),
        deadline_(services.deadline.value_or(kTableFileDeadline)) {
    deadline_.TellWaitsTo(services.prompts, "table file " + path_);
  }

  void Open();

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool IsEmpty() override { return !first_record_; }
  FieldValue Read(std::size_t field) override;
  bool ReadOnly() const override { return read_only_; }
  std::optional<std::string> WriteRefusal() const override { return UnwritableText(header_); }
  bool BeginAppendIfEmpty() override;
  void Append(std::size_t field, const Binary16& guid) override;
  bool Commit() override;
  void Close() override;

 private:
  int fd() const { return fileno(file_.get()); }
  void OpenFile();
  ParadoxHeader ReadHeader();
  void CheckPassword(std::uint32_t encryption);
  DecryptBlock Decrypter() const;
  ReadBytes FileReader() const;
  void ReadFirstBlock(const ParadoxHeader& header);
  void Load(const ParadoxHeader& header);
  void CloseFile();
  std::string UnwritableText(const ParadoxHeader& header) const;
  void RefuseUnwritable(const ParadoxHeader& header) const;
  [[noreturn]] void RefuseChangedLayout() const;
  Bytes InsertIntoCopy(const Bytes& record) const;
  void CheckInsertedCopy(const Bytes& image, const Bytes& record) const;

  std::string path_;
  EngineServices services_;
  Deadline deadline_;  // of every lock wait, from the open
  File file_;
  bool read_only_ = false;
  std::optional<std::uint32_t> accepted_encryption_;
  ParadoxHeader header_;
  std::vector<FieldDef> fields_;
  std::vector<std::size_t> offsets_;  // of each field in a record
  std::optional<Bytes> first_record_;
  FileLock lock_;
  Bytes original_;  // the whole file, read under the exclusive lock
  std::optional<TablePatch> patch_;
  std::optional<Bytes> new_record_;
};

void ParadoxCursor::OpenFile() {
  // Read-write where allowed; a file that may only be read is read and refuses
  // to store.
  file_.reset(OpenTableStream(path_, &read_only_));
  if (!file_) throw EDBEngineError("Cannot open table " + path_ + ": " + LastIoFailure());
}

ParadoxHeader ParadoxCursor::ReadHeader() {
  std::uint8_t head[kParadoxHeaderPeek];
  long long got = ReadAt(fd(), head, sizeof head, 0);
  if (got < 0) throw EDBEngineError("Cannot read table " + path_ + ": " + LastIoFailure());
  std::optional<ParadoxHeader> header = ParseParadoxHeader(head, static_cast<std::size_t>(got));
  if (!header) throw EDBEngineError("Table file " + path_ + " is not a table of a known kind");
  return *header;
}

// The table password prompt, repeated while the password is wrong. The
// password is checked against the checksum that the header keeps, without
// decrypting anything.
void ParadoxCursor::CheckPassword(std::uint32_t encryption) {
  if (encryption == 0 || accepted_encryption_ == encryption) return;
  for (bool again = false;; again = true) {
    Secret password;
    const auto asked = deadline_.Now();
    bool answered = services_.prompts != nullptr &&
                    services_.prompts->AskTablePassword(FileNamePart(path_), again, &password);
    deadline_.Pause(deadline_.Now() - asked);  // a person's time is not the run's
    if (!answered) {
      throw EDBEngineError("Table " + path_ + " is protected by a password, and none was given");
    }
    if (static_cast<std::uint32_t>(px_passwd_checksum(password.c_str())) == encryption) {
      accepted_encryption_ = encryption;
      return;
    }
  }
}

DecryptBlock ParadoxCursor::Decrypter() const {
  if (!accepted_encryption_ || *accepted_encryption_ == 0) return nullptr;
  unsigned long key = *accepted_encryption_;
  return [key](std::uint8_t* block, std::size_t size, std::uint32_t number) {
    px_decrypt_db_block(block, block, key, size, number);
  };
}

// Reads within the file through the table's descriptor; a file that became
// shorter is a failure.
ReadBytes ParadoxCursor::FileReader() const {
  return [this](std::uint64_t offset, std::size_t size, std::uint8_t* out) {
    std::size_t done = 0;
    while (done < size) {
      long long n = ReadAt(fd(), out + done, size - done, offset + done);
      if (n <= 0) {
        throw EDBEngineError("Cannot read table " + path_ + ": " +
                             (n < 0 ? LastIoFailure() : "it became shorter while being read"));
      }
      done += static_cast<std::size_t>(n);
    }
  };
}

// Only the first block of the chain (its head and first record; the whole
// block of a protected table) is read: a large table opens as fast as a small
// one.
void ParadoxCursor::ReadFirstBlock(const ParadoxHeader& header) {
  std::uint64_t size = 0;
  if (!FileSizeOf(fd(), &size)) {
    throw EDBEngineError("Cannot read table " + path_ + ": " + LastIoFailure());
  }
  Bytes record;
  std::string damage = ReadFirstRecord(header, size, FileReader(), Decrypter(), &record);
  if (!damage.empty()) throw EDBEngineError("Table " + path_ + " is damaged: " + damage);
  first_record_.reset();
  if (!record.empty()) first_record_ = std::move(record);
}

void ParadoxCursor::Load(const ParadoxHeader& header) {
  std::optional<std::vector<std::string>> names =
      ReadFieldNames(header, ReadPrefix(fd(), header.header_size, path_));
  if (!names)
    throw EDBEngineError("Table " + path_ + " is damaged: its field names run past its header");
  fields_.clear();
  offsets_.clear();
  std::size_t offset = 0;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    FieldDef def;
    def.name = (*names)[i];
    def.read_only = header.fields[i].type == kParadoxAutoInc;  // the engine numbers them
    def.unsuitable = Unsuitability(header.fields[i]);
    fields_.push_back(def);
    offsets_.push_back(offset);
    offset += header.fields[i].length;
  }
  header_ = header;
}

void ParadoxCursor::Open() {
  OpenFile();
  CheckPassword(ReadHeader().encryption);  // asked before any lock is held
  // No half-written record of our own runs.
  lock_.Acquire(fd(), LockKind::kShared, path_, deadline_);
  ParadoxHeader header = ReadHeader();
  CheckPassword(header.encryption);
  ReadFirstBlock(header);
  Load(header);
  lock_.Release();
}

FieldValue ParadoxCursor::Read(std::size_t field) {
  FieldValue value;
  if (!first_record_ || field >= fields_.size()) return value;
  const ParadoxField& def = header_.fields[field];
  auto begin = first_record_->begin() + static_cast<long>(offsets_[field]);
  auto end = begin + static_cast<long>(def.length);
  // Blank means all bytes zero: a GUID may well start with a zero byte.
  value.blank = std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
  value.length = def.length;
  if (def.type != kParadoxBytes) value.unsuitable_kind = TypeName(def.type);
  std::copy_n(begin, std::min<std::size_t>(def.length, value.head.size()), value.head.begin());
  return value;
}

void ParadoxCursor::CloseFile() {
  lock_.Release();
  if (!file_) return;
  FILE* file = file_.release();
  if (std::fclose(file) != 0) {
    throw EDBEngineError("Cannot close table " + path_ + ": " + strerror(errno));
  }
}

bool ParadoxCursor::BeginAppendIfEmpty() {
  lock_.Acquire(fd(), LockKind::kExclusive, path_, deadline_);
  // The layer's fields point into the layout read at the open: a table that
  // another program replaced with another layout meanwhile is not written,
  // nor read by the old offsets.
  const ParadoxHeader opened = header_;
  ParadoxHeader now = ReadHeader();
  if (!SameLayout(now, opened)) RefuseChangedLayout();
  if (now.record_count != 0) {
    // Another run stored the first record meanwhile: show that one.
    CloseFile();
    Open();
    if (!SameLayout(header_, opened)) RefuseChangedLayout();
    return false;
  }
  // Only the header and the blocks that it claims are read: a long tail of
  // the file is none of the first write's business.
  original_ =
      ReadPrefix(fd(), now.header_size + std::uint64_t{now.file_blocks} * now.block_size, path_);
  std::string damage = FindChainDamage(now, original_.size(), ReaderOf(original_), Decrypter());
  if (!damage.empty()) throw EDBEngineError("Table " + path_ + " is damaged: " + damage);
  header_ = now;
  return true;
}

void ParadoxCursor::RefuseChangedLayout() const {
  throw EDBEngineError("Table " + path_ + " changed its layout while it was open");
}

std::string ParadoxCursor::UnwritableText(const ParadoxHeader& header) const {
  std::string refusal;
  if (header.encryption != 0) {
    refusal = "it is protected by a password";
  } else if (header.version < 5) {
    refusal = "its format is older than Paradox 4.0";
  } else if (header.file_blocks != 0 || header.first_block != 0) {
    refusal = "it has data blocks left from earlier records";
  } else if (std::optional<std::string> other = FindIndexOrValidityFile(path_)) {
    refusal = "the index or validity file " + *other + " lies beside it";
  }
  if (refusal.empty()) return refusal;
  return "Cannot store a record in table " + path_ + ": " + refusal;
}

void ParadoxCursor::RefuseUnwritable(const ParadoxHeader& header) const {
  if (std::string refusal = UnwritableText(header); !refusal.empty()) throw EDBEngineError(refusal);
}

Bytes ParadoxCursor::InsertIntoCopy(const Bytes& record) const {
  File scratch = ScratchCopy(original_, path_);
  {
    PxDocument doc(path_);
    doc.Check(PX_open_fp(doc.get(), scratch.get()) == 0, "copy");
    Bytes data = record;
    doc.Check(PX_put_record(doc.get(), reinterpret_cast<char*>(data.data())) >= 0,
              "add a record to a copy of");
    PX_close(doc.get());
    doc.Check(true, "add a record to a copy of");
  }
  if (std::fflush(scratch.get()) != 0) {
    throw EDBEngineError("Cannot write a scratch copy of table " + path_ + ": " + strerror(errno));
  }
  return ReadImage(fileno(scratch.get()), path_);
}

// The copy must be sound and show exactly the one new record before any byte
// of it reaches the table file.
void ParadoxCursor::CheckInsertedCopy(const Bytes& image, const Bytes& record) const {
  auto fail = [&](const std::string& why) {
    throw EDBEngineError("Cannot store a record in table " + path_ +
                         ": the engine's copy came out wrong (" + why + ")");
  };
  std::optional<ParadoxHeader> header =
      ParseParadoxHeader(image.data(), std::min(image.size(), kParadoxHeaderPeek));
  if (!header || image.size() < original_.size()) fail("no sound header");
  std::string damage = FindChainDamage(*header, image.size(), ReaderOf(image), nullptr);
  if (!damage.empty()) fail(damage);
  File scratch = ScratchCopy(image, path_);
  PxDocument doc(path_);
  doc.Check(PX_open_fp(doc.get(), scratch.get()) == 0, "check a copy of");
  if (PX_get_num_records(doc.get()) != 1) fail("not one record");
  Bytes stored(record.size());
  doc.Check(PX_get_record(doc.get(), 0, reinterpret_cast<char*>(stored.data())) != nullptr,
            "check a copy of");
  if (stored != record) fail("another record");
}

void ParadoxCursor::Append(std::size_t field, const Binary16& guid) {
  RefuseUnwritable(header_);
  Bytes record(header_.record_size, 0);  // every other field blank
  std::copy(guid.begin(), guid.end(), record.begin() + static_cast<long>(offsets_.at(field)));
  std::optional<std::uint32_t> auto_inc;
  for (std::size_t i = 0; i < header_.fields.size(); ++i) {
    if (header_.fields[i].type != kParadoxAutoInc) continue;
    auto_inc = header_.auto_inc + 1;
    PutAutoInc(record.data() + offsets_[i], *auto_inc);
  }
  Bytes image = KeepOriginalHeader(original_, InsertIntoCopy(record), header_.header_size, path_);
  if (auto_inc) {
    for (int i = 0; i < 4; ++i) {
      image[kParadoxAutoIncAt + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(*auto_inc >> (8 * i));
    }
  }
  CheckInsertedCopy(image, record);
  patch_ = DiffImages(original_, image, header_.header_size);
  new_record_ = std::move(record);
}

bool ParadoxCursor::Commit() {
  if (!patch_) throw EDBEngineError("No record was appended to commit");
  ApplyPatch(fd(), *patch_, path_);
  patch_.reset();
  first_record_ = std::move(new_record_);
  new_record_.reset();
  lock_.Release();
  return true;  // the file lock was held since the empty test
}

void ParadoxCursor::Close() {
  patch_.reset();  // an uncommitted record never reached the file
  new_record_.reset();
  CloseFile();
}

}  // namespace

std::unique_ptr<Cursor> OpenParadoxTable(const std::string& path, const EngineServices& services) {
  auto cursor = std::make_unique<ParadoxCursor>(path, services);
  cursor->Open();
  return cursor;
}

}  // namespace orvantis::paradox
