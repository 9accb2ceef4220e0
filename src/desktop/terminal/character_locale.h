// SPDX-License-Identifier: MIT
// The character set that the line editor works in while a dialog is shown.
#pragma once

#include <locale.h>

namespace orvantis::terminal {

// Makes this thread read and write characters as the user's locale says when
// that locale is UTF-8 or another multibyte set, else as UTF-8 (the program
// itself runs in the "C" locale, in which libedit takes no byte above 127).
// The thread's previous locale comes back on destruction; other threads and
// the process-wide locale are not touched.
class CharacterLocale {
 public:
  CharacterLocale();
  CharacterLocale(const CharacterLocale&) = delete;
  CharacterLocale& operator=(const CharacterLocale&) = delete;
  ~CharacterLocale();

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace orvantis::terminal
