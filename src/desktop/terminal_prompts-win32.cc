// SPDX-License-Identifier: MIT
// The data-access layer's prompts on the console (CONIN$ and CONOUT$, whatever
// the standard handles are), secrets read with echo off. Without a console
// every prompt counts as refused.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "desktop/terminal_prompts.h"
#include "desktop/wait_line.h"
#include "runtime/code_page.h"

namespace orvantis {

namespace {

// One console device, closed when it goes.
class ConsoleDevice {
 public:
  explicit ConsoleDevice(const wchar_t* name)
      : handle_(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ConsoleDevice(const ConsoleDevice&) = delete;
  ConsoleDevice& operator=(const ConsoleDevice&) = delete;
  ~ConsoleDevice() {
    if (usable()) CloseHandle(handle_);
  }

  bool usable() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The console's input mode, set for reading a secret key by key and put back
// as it was when this goes.
class SecretMode {
 public:
  explicit SecretMode(HANDLE input) : input_(input) {
    saved_ok_ = GetConsoleMode(input_, &saved_) != 0;
    DWORD keys = saved_ & ~(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    set_ = saved_ok_ && SetConsoleMode(input_, keys) != 0;
  }
  SecretMode(const SecretMode&) = delete;
  SecretMode& operator=(const SecretMode&) = delete;
  ~SecretMode() {
    if (set_) SetConsoleMode(input_, saved_);
  }

  bool set() const { return set_; }

 private:
  HANDLE input_;
  DWORD saved_ = 0;
  bool saved_ok_ = false;
  bool set_ = false;
};

// The console shows the system's code page; names in the prompts (a data
// source's, a table's path) are the program's text.
bool Write(HANDLE output, std::string_view text) {
  const std::string shown = AnsiCodePageText(text);
  DWORD written = 0;
  return WriteConsoleA(output, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr) &&
         written == shown.size();
}

// Shows `lines` and `prompt`, then reads a secret with nothing echoed: Enter
// ends it, Escape and Ctrl-C cancel it, Backspace takes back a key. Keys
// typed before the prompt are dropped, so that they are not taken for it.
bool AskSecret(const std::string& lines, const std::string& prompt, Secret* secret) {
  secret->Wipe();
  ConsoleDevice input(L"CONIN$");
  ConsoleDevice output(L"CONOUT$");
  if (!input.usable() || !output.usable()) return false;
  SecretMode mode(input.get());
  if (!mode.set()) return false;
  FlushConsoleInputBuffer(input.get());
  if (!Write(output.get(), lines + prompt)) return false;
  for (;;) {
    char key = 0;
    DWORD read = 0;
    if (!ReadConsoleA(input.get(), &key, 1, &read, nullptr) || read == 0) break;
    switch (key) {
      case '\r':
      case '\n':
        Write(output.get(), "\r\n");
        return !secret->empty();
      case 0x03:  // Ctrl-C
      case 0x1b:  // Escape
        Write(output.get(), "\r\n");
        secret->Wipe();
        return false;
      case 0x08:
        secret->DropLast();
        break;
      default:
        secret->Append(key);
        break;
    }
    key = 0;
  }
  secret->Wipe();
  return false;
}

// Appended piece by piece: GCC 12 warns falsely about chains of operator+.
std::string Concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

class ConsolePrompts : public TerminalPrompts {
 public:
  bool AskLoginPassword(std::string_view data_source, std::string_view user,
                        Secret* password) override {
    std::string lines = Concat({"Log in to data source \"", data_source, "\"\r\n"});
    if (!user.empty()) lines += Concat({"User name: ", user, "\r\n"});
    return AskSecret(lines, "Password: ", password);
  }

  bool AskTablePassword(std::string_view table, bool again, Secret* password) override {
    std::string lines = again ? Concat({"Wrong password for table \"", table, "\".\r\n"})
                              : Concat({"Table \"", table, "\" is protected by a password.\r\n"});
    return AskSecret(lines, "Password: ", password);
  }

  void ShowWait(std::string_view what) override { wait_line_.Show(what); }

 private:
  WaitLine wait_line_;
};

}  // namespace

TerminalPrompts& ProgramPrompts() {
  static ConsolePrompts prompts;
  return prompts;
}

}  // namespace orvantis
