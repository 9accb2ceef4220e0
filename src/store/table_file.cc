#include "store/table_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include "runtime/exception.h"
#include "runtime/unique_fd.h"
#include "store/paradox_header.h"

namespace orvantis {

namespace {

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

std::optional<std::string> FindTableFile(const std::string& directory,
                                         const std::string& table_name) {
  std::string exact = Join(directory, table_name);
  struct stat st;
  // The name itself, not what it links to: a link whose target is missing is
  // found, and then cannot be reached (an unmounted share is no absent table).
  if (lstat(exact.c_str(), &st) == 0) return exact;
  if (errno != ENOENT) {
    throw EDBEngineError("Cannot look for table " + exact + ": " + strerror(errno));
  }
  std::string dir = directory.empty() ? "." : directory;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) throw EDBEngineError("Cannot list directory " + dir + ": " + strerror(errno));
  std::optional<std::string> found;
  for (;;) {
    errno = 0;  // readdir() tells the end from an error only by errno
    dirent* entry = readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) throw EDBEngineError("Cannot list directory " + dir + ": " + strerror(errno));
      return found;
    }
    if (strcasecmp(entry->d_name, table_name.c_str()) != 0) continue;
    if (found) {
      throw EDBEngineError("Several files in " + dir + " match table " + table_name +
                           " without regard to case");
    }
    found = Join(directory, entry->d_name);
  }
}

bool TableFilePresent(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  int saved = errno;
  // Gone since it was found: absent. Still there, but its target cannot be
  // reached (a dangling link, a loop of links): a failure.
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return false;
  throw EDBEngineError("Cannot reach table file " + path + ": " + strerror(saved));
}

TableFileKind IdentifyTableFile(const std::string& path) {
  // Without waiting: opening a FIFO for reading would wait for a writer. Only
  // a regular file is a table file.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
    throw EDBEngineError("Cannot open table " + path + ": " + strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw EDBEngineError("Table file " + path + " is not a regular file");
  std::uint8_t head[kParadoxHeaderPeek] = {};
  ssize_t got;
  while ((got = pread(fd.get(), head, sizeof head, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) throw EDBEngineError("Cannot read table " + path + ": " + strerror(errno));
  std::optional<TableFileKind> kind =
      KindOfTableHead(head, static_cast<std::size_t>(got), static_cast<std::uint64_t>(st.st_size));
  if (kind) return *kind;
  if (got == 0) throw EDBEngineError("Table file " + path + " is empty: it is not a table");
  throw EDBEngineError("Table file " + path + " is not a table of a known kind");
}

std::optional<TableFileKind> KindOfTableHead(const std::uint8_t* head, std::size_t size,
                                             std::uint64_t file_size) {
  static constexpr char kSqliteMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
  if (size >= 16 && memcmp(head, kSqliteMagic, 16) == 0) return TableFileKind::kSqlite;
  if (LooksLikeParadoxHeader(head, size, file_size)) return TableFileKind::kParadox;
  return std::nullopt;
}

}  // namespace orvantis
