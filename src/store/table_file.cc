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
  if (stat(exact.c_str(), &st) == 0) return exact;
  if (errno != ENOENT) {
    throw EDBEngineError("Cannot look for table " + exact + ": " + strerror(errno));
  }
  std::string dir = directory.empty() ? "." : directory;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) throw EDBEngineError("Cannot list directory " + dir + ": " + strerror(errno));
  std::optional<std::string> found;
  errno = 0;
  while (dirent* entry = readdir(listing.get())) {
    if (strcasecmp(entry->d_name, table_name.c_str()) != 0) continue;
    if (found) {
      throw EDBEngineError("Several files in " + dir + " match table " + table_name +
                           " without regard to case");
    }
    found = Join(directory, entry->d_name);
  }
  return found;
}

TableFileKind IdentifyTableFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EDBEngineError("Cannot open table " + path + ": " + strerror(errno));
  std::uint8_t head[kParadoxHeaderPeek] = {};
  ssize_t got = pread(fd, head, sizeof head, 0);
  int saved = errno;
  struct stat st;
  bool have_size = fstat(fd, &st) == 0;
  close(fd);
  if (got < 0) throw EDBEngineError("Cannot read table " + path + ": " + strerror(saved));
  static constexpr char kSqliteMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
  if (got >= 16 && memcmp(head, kSqliteMagic, 16) == 0) return TableFileKind::kSqlite;
  if (have_size && LooksLikeParadoxHeader(head, static_cast<std::size_t>(got),
                                          static_cast<std::uint64_t>(st.st_size))) {
    return TableFileKind::kParadox;
  }
  if (got == 0) throw EDBEngineError("Table file " + path + " is empty: it is not a table");
  throw EDBEngineError("Table file " + path + " is not a table of a known kind");
}

}  // namespace orvantis
