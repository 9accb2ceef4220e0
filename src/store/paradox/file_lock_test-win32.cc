// SPDX-License-Identifier: MIT
// The table lock on Windows, where a locked range stops every program's reads:
// while one of our runs holds it, no byte of the table is locked and another
// program reads the whole table, and another of our runs is kept out.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/wide_text.h"
#include "store/paradox/file_lock.h"
#include "store/paradox/table_io.h"
#include "temp_folder.h"

namespace orvantis::paradox {
namespace {

using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

// A table file's size and more: several blocks with bytes that differ.
std::string TableBytes() {
  std::string bytes;
  for (int i = 0; i < 3 * 4096 + 123; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
  return bytes;
}

// The system's own command interpreter copies `from` to `to`, byte for byte;
// its exit code.
DWORD CopyByAnotherProgram(const std::string& from, const std::string& to) {
  std::wstring command =
      L"cmd.exe /c copy /b \"" + WideText(from) + L"\" \"" + WideText(to) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return GetLastError();
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Whether another handle of the file gets an exclusive lock on its first
// `size` bytes at once.
bool AnotherHandleLocksEveryByte(const std::string& path, std::size_t size) {
  HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED from_start = {};
  bool locked = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                           static_cast<DWORD>(size), 0, &from_start) != 0;
  if (locked) UnlockFileEx(handle, 0, static_cast<DWORD>(size), 0, &from_start);
  CloseHandle(handle);
  return locked;
}

struct Stream {
  FILE* file = nullptr;
  ~Stream() {
    if (file != nullptr) std::fclose(file);
  }
  int fd() const { return _fileno(file); }
};

class FileLockTest : public testing::TestWithParam<LockKind> {};

TEST_P(FileLockTest, AnotherProgramReadsTheWholeTableWhileTheLockIsHeld) {
  TempFolder folder;
  const std::string table = folder / "scid.db";
  WriteWholeFile(table, TableBytes());
  bool read_only = false;
  Stream stream{OpenTableStream(table, &read_only)};
  ASSERT_NE(stream.file, nullptr);
  FileLock lock;
  lock.Acquire(stream.fd(), GetParam(), table, Deadline(std::chrono::seconds(5)));

  EXPECT_EQ(CopyByAnotherProgram(table, folder / "copy.db"), 0u);
  EXPECT_EQ(ReadWholeFile(folder / "copy.db"), TableBytes());
  // Wine lets reads through a locked range, where Windows refuses them; what
  // both show is whether a lock of ours covers a byte of the table: then no
  // other handle could lock that byte for itself.
  EXPECT_TRUE(AnotherHandleLocksEveryByte(table, TableBytes().size()));
}

TEST_P(FileLockTest, AnotherRunWaitsForAnExclusiveLock) {
  TempFolder folder;
  const std::string table = folder / "scid.db";
  WriteWholeFile(table, TableBytes());
  bool read_only = false;
  Stream first{OpenTableStream(table, &read_only)};
  Stream second{OpenTableStream(table, &read_only)};
  ASSERT_NE(first.file, nullptr);
  ASSERT_NE(second.file, nullptr);
  FileLock held;
  const Deadline deadline(std::chrono::seconds(30));
  held.Acquire(first.fd(), LockKind::kExclusive, table, deadline);

  // Each handle's locks are its own: the second handle stands for another
  // run, which gets the lock only once the first lets it go.
  std::atomic<bool> released{false};
  std::thread release([&] {
    Sleep(300);
    released = true;
    held.Release();
  });
  FileLock waiting;
  waiting.Acquire(second.fd(), GetParam(), table, deadline);
  EXPECT_TRUE(released);
  release.join();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileLockTest,
                         testing::Values(LockKind::kShared, LockKind::kExclusive),
                         [](const testing::TestParamInfo<LockKind>& info) {
                           return info.param == LockKind::kShared ? "Shared" : "Exclusive";
                         });

}  // namespace
}  // namespace orvantis::paradox
