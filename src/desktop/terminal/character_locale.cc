// SPDX-License-Identifier: MIT
#include "desktop/terminal/character_locale.h"

#include <langinfo.h>

#include <cstring>

namespace orvantis::terminal {

namespace {

locale_t UserOrUtf8() {
  // An empty name takes the locale from the environment. Null means it names one that is not
  // installed, which leads to the UTF-8 fallback just as plain ASCII does.
  locale_t user = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (user != nullptr && std::strcmp(nl_langinfo_l(CODESET, user), "ANSI_X3.4-1968") != 0) {
    return user;
  }
  if (user != nullptr) freelocale(user);
  return newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
}

}  // namespace

CharacterLocale::CharacterLocale() : locale_(UserOrUtf8()) {
  if (locale_ != nullptr) previous_ = uselocale(locale_);
}

CharacterLocale::~CharacterLocale() {
  if (locale_ == nullptr) return;
  // The thread must leave the locale before it is freed.
  uselocale(previous_);
  freelocale(locale_);
}

}  // namespace orvantis::terminal
