// SPDX-License-Identifier: MIT
// A file descriptor that is closed when its owner ends. For descriptors opened
// only to be read: a close that could lose written data is tested by its owner.
#pragma once

#include <unistd.h>

namespace orvantis {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace orvantis
