// SPDX-License-Identifier: MIT
#include "runtime/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/exception.h"
#include "runtime/system_stream.h"

namespace orvantis {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& step, int saved_errno) {
  throw Exception("Cannot replace " + path + " (" + step + "): " + strerror(saved_errno));
}

std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The file that a chain of symbolic links ends at, whether or not that file
// exists yet (a dotfiles link may point at a file not written so far).
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    ssize_t n = readlink(current.c_str(), target, sizeof target);
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return current;  // not a link, or not there
      Fail(path, "reading the link " + current, errno);
    }
    if (static_cast<std::size_t>(n) == sizeof target) Fail(path, "link " + current, ENAMETOOLONG);
    std::string next(target, static_cast<std::size_t>(n));
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  Fail(path, "following its links", ELOOP);
}

// A descriptor closed without a check, for the paths where a failure is already
// on its way.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Closes it, reporting the outcome.
  int Close() {
    int result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The temporary file beside the target, removed unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target)
      : path_(FolderOf(target) + "/." + NameOf(target) + ".XXXXXX"),
        fd_(mkostemp(path_.data(), O_CLOEXEC)) {
    if (fd_.get() < 0) Fail(target, "creating a temporary file in " + FolderOf(target), errno);
  }
  ~TemporaryFile() {
    if (!renamed_) unlink(path_.c_str());
  }
  int fd() const { return fd_.get(); }
  int Close() { return fd_.Close(); }
  const std::string& path() const { return path_; }
  void MarkRenamed() { renamed_ = true; }

 private:
  std::string path_;
  Descriptor fd_;
  bool renamed_ = false;
};

// The mode that a new file gets: 0666 less the process's umask.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The old file's mode and, where the system lets us, its owner.
void TakeOverAttributes(const std::string& path, const std::string& target, int fd) {
  struct stat old;
  if (stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) Fail(path, "reading its mode", errno);
    if (fchmod(fd, NewFileMode()) != 0) Fail(path, "setting the mode", errno);
    return;
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) Fail(path, "setting the mode", errno);
  // Only a privileged process may give the file away; an ordinary user's file
  // already has the user as its owner, so a refusal here changes nothing.
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
      Fail(path, "keeping the owner", errno);
  }
}

void SyncFolder(const std::string& path, const std::string& folder) {
  Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) Fail(path, "opening its folder", errno);
  if (fsync(dir.get()) != 0) Fail(path, "flushing its folder", errno);
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::string_view text) {
  std::string target = ResolveLinks(path);
  TemporaryFile temporary(target);
  TakeOverAttributes(path, target, temporary.fd());
  try {
    WriteAll(temporary.fd(), text);
  } catch (const EInOutError& failure) {
    Fail(path, "writing", failure.ErrorNumber());
  }
  if (fsync(temporary.fd()) != 0) Fail(path, "flushing", errno);
  if (temporary.Close() != 0) Fail(path, "closing", errno);
  if (rename(temporary.path().c_str(), target.c_str()) != 0) Fail(path, "renaming", errno);
  temporary.MarkRenamed();
  SyncFolder(path, FolderOf(target));
}

}  // namespace orvantis
