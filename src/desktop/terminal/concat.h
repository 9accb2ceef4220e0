// SPDX-License-Identifier: MIT
// Joins pieces of text into one string, sized once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvantis::terminal {

inline std::string Concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace orvantis::terminal
