// SPDX-License-Identifier: MIT
#include "runtime/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"
#include "runtime/exception.h"

namespace orvantis {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Exercises TextFile on real paths: a full write and close, opens that must fail, and a device
// that refuses data. The expected error numbers and messages are those that EInOutError carries to
// the caller.
TEST(TextFileTest, WritesFromScratchOverALongerFile) {
  TempDir dir;
  WriteFile(dir / "a.txt", std::string(1000, 'x'));
  TextFile file(dir / "a.txt");
  file.Write("abc");
  file.Write("");
  file.Close();
  file.Close();  // a second close does nothing
  EXPECT_EQ(ReadFile(dir / "a.txt"), "abc");
}

TEST(TextFileTest, OpenFailuresCarryTheMappedNumberAndLeaveTheFileAlone) {
  TempDir dir;
  mkdir((dir / "folder").c_str(), 0755);
  struct Case {
    std::string path;
    int error_number;
    std::string message;
  };
  // A missing parent folder gives 3; a path that is itself a folder gives 5, with or without the
  // trailing slash.
  const Case cases[] = {
      {dir / "missing/a.txt", 3, "Invalid filename"},
      {dir / "folder", 5, "File access denied"},
      {dir / "folder/", 5, "File access denied"},
  };
  for (const Case& c : cases) {
    try {
      TextFile file(c.path);
      // Without this line an open that succeeds would skip the handler and its checks, and the
      // case would pass.
      ADD_FAILURE() << c.path << " opened";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.ErrorNumber(), c.error_number) << c.path;
      EXPECT_EQ(failure.Message(), c.message) << c.path;
    }
  }
  // The failed open must not have created the parent folder on its way.
  struct stat st;
  EXPECT_NE(stat((dir / "missing").c_str(), &st), 0);
}

TEST(TextFileTest, AWriteThatTheSystemRejectsIsAnIoErrorWithItsNumber) {
  struct stat st;
  if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
  TextFile file("/dev/full");
  try {
    file.Write("{00000000-0000-0000-0000-000000000000}");
    ADD_FAILURE() << "write succeeded";
  } catch (const EInOutError& failure) {
    // ENOSPC on Linux: this number reaches the caller unchanged, with a generic message.
    EXPECT_EQ(failure.ErrorNumber(), 28);
    EXPECT_EQ(failure.Message(), "I/O error 28");
  }
  file.Close();
}

}  // namespace
}  // namespace orvantis
