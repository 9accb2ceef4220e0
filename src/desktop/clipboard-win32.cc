// SPDX-License-Identifier: MIT
// The system clipboard, in CF_TEXT. It is opened with a hidden message-only
// window of the program's own: opened without a window, emptying it leaves it
// without an owner and the system refuses the text.
#include <windows.h>

#include <cstring>

#include "desktop/clipboard.h"
#include "runtime/exception.h"

namespace orvantis {

namespace {

constexpr wchar_t kWindowClass[] = L"OrvantisClipboardOwner";

// The window that owns the clipboard while the text is placed; destroyed when
// it goes (the text stays: it belongs to the clipboard from then on).
class OwnerWindow {
 public:
  OwnerWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);  // fails harmlessly when registered before
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                              nullptr);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  ~OwnerWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }

  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// Memory for the clipboard's copy of a text; freed unless the clipboard took it.
class ClipboardText {
 public:
  explicit ClipboardText(std::string_view text)
      : memory_(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (memory_ == nullptr) return;
    if (void* bytes = GlobalLock(memory_)) {
      std::memcpy(bytes, text.data(), text.size());
      static_cast<char*>(bytes)[text.size()] = '\0';
      GlobalUnlock(memory_);
    } else {
      GlobalFree(memory_);
      memory_ = nullptr;
    }
  }
  ClipboardText(const ClipboardText&) = delete;
  ClipboardText& operator=(const ClipboardText&) = delete;
  ~ClipboardText() {
    if (memory_ != nullptr) GlobalFree(memory_);
  }

  bool ready() const { return memory_ != nullptr; }
  // Hands the memory to the open clipboard; true when it took it.
  bool Place() {
    if (SetClipboardData(CF_TEXT, memory_) == nullptr) return false;
    memory_ = nullptr;
    return true;
  }

 private:
  HGLOBAL memory_;
};

// The clipboard, open while this lives.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(owner != nullptr && OpenClipboard(owner)) {}
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }

  bool open() const { return open_; }

 private:
  bool open_;
};

}  // namespace

void SystemClipboard::SetAsText(std::string_view text) {
  // Made before the clipboard is opened, so that a lack of memory leaves it
  // untouched.
  ClipboardText copy(text);
  if (!copy.ready()) throw Exception("Not enough memory for the clipboard's copy of the text");
  OwnerWindow owner;
  OpenedClipboard clipboard(owner.get());
  // A text that the clipboard refuses is reported as a clipboard that could
  // not be opened, never followed by the line that says it was copied.
  if (!clipboard.open() || !EmptyClipboard() || !copy.Place()) {
    throw Exception("Cannot open clipboard");
  }
}

}  // namespace orvantis
