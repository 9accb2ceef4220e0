// SPDX-License-Identifier: MIT
#include "store/paradox/paradox_patch.h"
#include "store/paradox/table_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/exception.h"

namespace orvantis::paradox {
namespace {

// A program that this one starts (a clipboard helper) never inherits it, and
// no name of it is left behind.
TEST(ParadoxPatchTest, AScratchFileIsUnnamedAndNotInherited) {
  std::FILE* scratch = OpenScratchStream();
  ASSERT_NE(scratch, nullptr);
  int fd = fileno(scratch);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_nlink, 0u);
  std::fclose(scratch);
}

TEST(ParadoxPatchTest, ACopyShorterThanTheHeaderIsAFailure) {
  const Bytes header(0x800, 1), shorter(0x10, 2);
  EXPECT_THROW(KeepOriginalHeader(header, shorter, header.size(), "scid.db"), EDBEngineError);
  EXPECT_THROW(KeepOriginalHeader(shorter, header, header.size(), "scid.db"), EDBEngineError);
  EXPECT_EQ(KeepOriginalHeader(header, header, header.size(), "scid.db"), header);
}

}  // namespace
}  // namespace orvantis::paradox
