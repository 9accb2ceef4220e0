// SPDX-License-Identifier: MIT
// A password held only in memory and wiped when it grows or is released, so that
// no copy of it stays behind in freed memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace orvantis {

class Secret {
 public:
  Secret() : buffer_(new char[64]()), capacity_(64) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { Wipe(); }

  void Append(char c) {
    if (size_ + 1 == capacity_) Grow();
    buffer_[size_++] = c;
    buffer_[size_] = '\0';
  }
  void Wipe() {
    WipeBytes(buffer_.get(), capacity_);
    size_ = 0;
  }
  // Takes back the last byte, wiped where it was.
  void DropLast() {
    if (size_ > 0) WipeBytes(buffer_.get() + --size_, 1);
  }
  const char* c_str() const { return buffer_.get(); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

 private:
  static void WipeBytes(char* data, std::size_t size) {
    // Volatile stores, so that the compiler cannot drop them as dead.
    volatile char* p = data;
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
  }
  void Grow() {
    std::unique_ptr<char[]> bigger(new char[capacity_ * 2]());
    std::memcpy(bigger.get(), buffer_.get(), size_);
    WipeBytes(buffer_.get(), capacity_);
    buffer_ = std::move(bigger);
    capacity_ *= 2;
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

}  // namespace orvantis
