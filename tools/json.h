// SPDX-License-Identifier: MIT
// A small JSON writer for the tool's --json output: objects and arrays built
// as text, strings escaped so that any byte string (a path, a server's
// message) makes a valid document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvantis::tool {

// `text` as a JSON string: quotes, backslashes and control characters
// escaped; a byte that is not part of valid UTF-8 becomes U+FFFD, since a
// JSON document must be UTF-8 throughout.
std::string JsonQuoted(std::string_view text);

// An object whose members keep the order in which they were added.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObject& Add(std::string_view key, bool value);
  JsonObject& Add(std::string_view key, int value);
  JsonObject& AddNull(std::string_view key);
  // `json` must be a JSON value already (an object or array made here).
  JsonObject& AddJson(std::string_view key, std::string_view json);

  std::string Text() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

// The JSON values `items` as one array.
std::string JsonArray(const std::vector<std::string>& items);

}  // namespace orvantis::tool
