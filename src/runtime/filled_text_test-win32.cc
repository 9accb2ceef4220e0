// SPDX-License-Identifier: MIT
#include "runtime/filled_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace orvantis {
namespace {

// How a function of the system says that its text did not fit.
enum class TooShort {
  kNeededSize,  // GetFullPathNameW, GetCurrentDirectoryW: the size that it needs
  kCutShort,    // GetModuleFileNameW: the buffer's size, the text cut to fit
};

// The text as FilledText gets it from a function of the system that holds
// `text` and answers a short buffer in its `way`.
std::optional<std::wstring> FilledFrom(const std::wstring& text, TooShort way) {
  return FilledText([&](wchar_t* buffer, unsigned long size) -> unsigned long {
    if (text.size() < size) {
      std::copy(text.begin(), text.end(), buffer);
      buffer[text.size()] = L'\0';
      return static_cast<unsigned long>(text.size());
    }
    if (way == TooShort::kNeededSize) return static_cast<unsigned long>(text.size() + 1);
    std::copy_n(text.begin(), size - 1, buffer);
    buffer[size - 1] = L'\0';
    return size;
  });
}

// Around the first buffer's MAX_PATH characters and well past it, in both
// ways of saying that the text did not fit. (An empty text would read as a
// failure: the functions never give one.)
TEST(FilledTextTest, GivesTheWholeTextWhateverItsLength) {
  for (TooShort way : {TooShort::kNeededSize, TooShort::kCutShort}) {
    for (std::size_t length :
         {std::size_t{1}, std::size_t{MAX_PATH - 1}, std::size_t{MAX_PATH},
          std::size_t{MAX_PATH + 1}, std::size_t{5 * MAX_PATH}, std::size_t{32767}}) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", way " << static_cast<int>(way));
      std::wstring text(length, L'a');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(L'a' + i % 26);
      std::optional<std::wstring> filled = FilledFrom(text, way);
      ASSERT_TRUE(filled.has_value());
      EXPECT_EQ(*filled, text);
    }
  }
}

TEST(FilledTextTest, AFailureGivesNothing) {
  EXPECT_FALSE(FilledText([](wchar_t*, unsigned long) -> unsigned long { return 0; }));
}

}  // namespace
}  // namespace orvantis
