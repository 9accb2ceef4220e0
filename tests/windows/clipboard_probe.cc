// SPDX-License-Identifier: MIT
// Another program on the clipboard, for the tests under Wine, with a window of
// its own as a desktop program has:
//   set TEXT         puts TEXT on the clipboard as CF_TEXT
//   get              writes the clipboard's CF_TEXT to standard output
//   hold READY_FILE  keeps the clipboard open, creates READY_FILE, and waits
//                    until it is ended
// Exit code 0 on success, 1 when the clipboard refused.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

HWND OwnWindow() {
  return CreateWindowExW(0, L"STATIC", L"orvantis clipboard probe", 0, 0, 0, 0, 0, HWND_MESSAGE,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

int Set(HWND window, const char* text) {
  if (!OpenClipboard(window)) return 1;
  EmptyClipboard();
  std::size_t size = std::strlen(text) + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  bool ok = memory != nullptr;
  if (ok) {
    std::memcpy(GlobalLock(memory), text, size);
    GlobalUnlock(memory);
    ok = SetClipboardData(CF_TEXT, memory) != nullptr;
    if (!ok) GlobalFree(memory);
  }
  CloseClipboard();
  return ok ? 0 : 1;
}

int Get(HWND window) {
  if (!OpenClipboard(window)) return 1;
  HANDLE data = GetClipboardData(CF_TEXT);
  std::string text;
  if (data != nullptr) {
    const char* locked = static_cast<const char*>(GlobalLock(data));
    if (locked != nullptr) text = locked;
    GlobalUnlock(data);
  }
  CloseClipboard();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  return data != nullptr ? 0 : 1;
}

int Hold(HWND window, const wchar_t* ready_file) {
  if (!OpenClipboard(window)) return 1;
  HANDLE ready = CreateFileW(ready_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  CloseClipboard();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  HWND window = OwnWindow();
  if (window == nullptr || argc < 2) return 2;
  std::string command = argv[1];
  if (command == "set" && argc == 3) return Set(window, argv[2]);
  if (command == "get") return Get(window);
  if (command == "hold" && argc == 3) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    return wide != nullptr && count == 3 ? Hold(window, wide[2]) : 2;
  }
  return 2;
}
