// SPDX-License-Identifier: MIT
// Stands for a desktop session during the tests under Wine: Wine keeps the
// clipboard's data, and its desktop process, only while a program that uses
// windows runs. Makes a window, then creates the file named by its argument
// (the sign that it is ready) and waits until it is ended.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  HWND window = CreateWindowExW(0, L"STATIC", L"orvantis desktop session", 0, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr || argc < 2) return 1;
  OpenClipboard(window);  // the clipboard's service is up once this returns
  CloseClipboard();
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
