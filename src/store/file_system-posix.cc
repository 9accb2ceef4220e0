#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "store/file_system.h"

namespace orvantis {

bool IsSeparator(char c) { return c == '/'; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::optional<PathKind> KindOf(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kFile;
  if (errno == ENOENT) return PathKind::kMissing;
  *why = strerror(errno);
  return std::nullopt;
}

std::string WhyNoReadableDirectory(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (access(path.c_str(), R_OK | X_OK) != 0) return strerror(errno);
  return "";
}

std::optional<std::vector<std::string>> DirectoryNames(const std::string& path, std::string* why) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(path.c_str()), closedir);
  if (!listing) {
    *why = strerror(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t size, std::string* why,
                                     bool* opening) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  *opening = fd < 0;
  if (fd < 0) {
    *why = strerror(errno);
    return std::nullopt;
  }
  FileHead head;
  head.bytes.resize(size);
  ssize_t got = pread(fd, head.bytes.data(), size, 0);
  int saved = errno;
  struct stat st;
  bool have_size = fstat(fd, &st) == 0;
  close(fd);
  if (got < 0) {
    *why = strerror(saved);
    return std::nullopt;
  }
  head.bytes.resize(static_cast<std::size_t>(got));
  head.size = have_size ? static_cast<std::uint64_t>(st.st_size) : 0;
  return head;
}

std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing, std::string* why) {
  std::unique_ptr<FILE, int (*)(FILE*)> stream(fopen(path.c_str(), "re"), fclose);
  *missing = false;
  if (!stream) {
    *missing = errno == ENOENT;
    *why = strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, stream.get())) text.append(buffer, n);
  if (ferror(stream.get())) {
    *why = strerror(errno);
    return std::nullopt;
  }
  return text;
}

}  // namespace orvantis
