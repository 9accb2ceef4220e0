// SPDX-License-Identifier: MIT
#include "runtime/io_error.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace orvantis {
namespace {

TEST(IoErrorTest, MessagesFollowTheNumber) {
  // The last three rows have no entry in the table and take the default branch, 0 included.
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {103, "I/O error 103"},
      {28, "I/O error 28"},
      {0, "I/O error 0"},
  };
  for (const auto& [number, message] : cases) EXPECT_EQ(IoErrorMessage(number), message);
}

// Number and message come from the cause, never the message from the number
// alone: a read's EIO (5) is no refused access.
TEST(IoErrorTest, OpenFailuresAreMappedFromTheirCause) {
  struct Case {
    int error;
    const char* path;
    bool creating;
    int number;
    const char* message;
  };
  // The ENOENT rows depend on the real file system, since OpenError looks for the parent folder:
  // /tmp exists, so its missing file gives 2, while /no/such/folder does not and gives 3. With
  // `creating` set, ENOENT gives 3 without that look. EACCES and EIO both end with number 5 but
  // differ in message, as only EACCES is mapped through the table.
  const Case cases[] = {
      {ENOENT, "/tmp/missing-file", false, 2, "File not found"},
      {ENOENT, "/no/such/folder/file", false, 3, "Invalid filename"},
      {ENOENT, "/no/such/folder/file", true, 3, "Invalid filename"},
      {ENOTDIR, "/etc/passwd/x", true, 3, "Invalid filename"},
      {EMFILE, "/tmp/x", true, 4, "Too many open files"},
      {ENFILE, "/tmp/x", true, 4, "Too many open files"},
      {EACCES, "/tmp/x", true, 5, "File access denied"},
      {EPERM, "/tmp/x", true, 5, "File access denied"},
      {EISDIR, "/tmp", true, 5, "File access denied"},
      {ENOSPC, "/tmp/x", true, 28, "I/O error 28"},
      {EIO, "/tmp/x", true, 5, "I/O error 5"},
  };
  for (const Case& c : cases) {
    EInOutError failure = OpenError(c.error, c.path, c.creating);
    EXPECT_EQ(failure.ErrorNumber(), c.number) << c.error;
    EXPECT_EQ(failure.Message(), c.message) << c.error;
  }
  // SystemIoError passes the table by, so even ENOENT, whose number 2 is in it, gives the plain
  // text.
  EXPECT_EQ(SystemIoError(EIO).Message(), "I/O error 5");
  EXPECT_EQ(SystemIoError(ENOENT).Message(), "I/O error 2");
}

}  // namespace
}  // namespace orvantis
