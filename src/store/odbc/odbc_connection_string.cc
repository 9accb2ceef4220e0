// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_connection_string.h"

#include <cctype>
#include <initializer_list>
#include <optional>

#include "runtime/exception.h"

namespace orvantis::odbc {

namespace {

std::string Upper(const std::string& text) {
  // The cast keeps a byte above 127 from reaching std::toupper as a negative number, which is
  // undefined behaviour.
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Only `key` is folded, so `names` must be given in capitals or they never match.
bool SameKey(const std::string& key, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (Upper(key) == name) return true;
  }
  return false;
}

std::string Trimmed(const std::string& text) {
  std::string::size_type first = text.find_first_not_of(" \t");
  // Blank text must leave here: substr from npos would throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Calls `visit(key, value)` for each pair, braces removed from the value; a
// braced value is also read as a connection string of its own, since some
// drivers take nested settings that way.
template <typename Visit>
void ForEachPair(const std::string& text, Visit visit) {
  // Nested pairs come before the pair that holds them, and before later ones: in
  // "Options={UID=a};UID=b" the visits are UID=a, Options, UID=b. A caller that keeps the first
  // match therefore gets the nested one.
  std::string::size_type at = 0;
  while (at < text.size()) {
    std::string::size_type equals = text.find_first_of("=;", at);
    // A stretch with no '=' before its ';' is no pair and is skipped.
    if (equals == std::string::npos || text[equals] == ';') {
      at = equals == std::string::npos ? text.size() : equals + 1;
      continue;
    }
    std::string key = Trimmed(text.substr(at, equals - at));
    std::string::size_type start = text.find_first_not_of(" \t", equals + 1);
    std::string value;
    if (start != std::string::npos && text[start] == '{') {
      std::string::size_type i = start + 1;
      // '}}' adds one '}' and a single '}' ends the value, so "{a;b}}c}" reads as "a;b}c". Without
      // a closing brace the value runs to the end of the text.
      for (; i < text.size(); ++i) {
        if (text[i] != '}') {
          value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '}') {
          value += '}';
          ++i;
        } else {
          break;
        }
      }
      // The recursion ends because the value is shorter than `text` by at least its opening brace.
      ForEachPair(value, visit);
      at = text.find(';', i);
    } else {
      std::string::size_type end = text.find(';', equals + 1);
      value = Trimmed(text.substr(equals + 1, end == std::string::npos ? end : end - equals - 1));
      at = end;
    }
    visit(key, value);
    if (at == std::string::npos) break;
    ++at;
  }
}

}  // namespace

void RefusePasswordIn(const std::string& data_source, const std::string& connection) {
  bool has_password = false;
  // The keys alone decide, so an empty "PWD=" is refused too. The value is not even named here,
  // which keeps it out of the message.
  ForEachPair(connection, [&](const std::string& key, const std::string&) {
    if (SameKey(key, {"PWD", "PASSWORD"})) has_password = true;
  });
  if (has_password) {
    throw EDBEngineError("The connection of data source '" + data_source +
                         "' holds a password; passwords are never kept with a data source");
  }
}

std::string ConnectionValue(const std::string& value) {
  // Outer spaces need braces because ForEachPair trims a value without them. An empty value stays
  // plain, and the check for it guards front() and back().
  bool plain = value.find_first_of(";{}=") == std::string::npos &&
               (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return value;
  std::string braced = "{";
  for (char c : value) {
    braced += c;
    if (c == '}') braced += '}';
  }
  return braced + "}";
}

std::string ConnectionStringOf(const DataSource& source) {
  // A DSN wins over a connection string. It is a single value and is braced where needed, while
  // the connection string is already made of pairs and goes in as it stands.
  std::string text = source.Setting("dsn").empty()
                         ? source.Setting("connection")
                         : "DSN=" + ConnectionValue(source.Setting("dsn"));
  if (!source.Setting("user").empty()) {
    if (!text.empty() && text.back() != ';') text += ';';
    text += "UID=" + ConnectionValue(source.Setting("user"));
  }
  return text;
}

std::string UserIn(const std::string& connection) {
  std::string user;
  ForEachPair(connection, [&](const std::string& key, const std::string& value) {
    // An empty UID= does not count: the search goes on to the next pair that names a user.
    if (user.empty() && SameKey(key, {"UID", "USER"})) user = value;
  });
  return user;
}

std::string ValueIn(const std::string& connection, const std::string& key) {
  const std::string wanted = Upper(key);
  // Optional, so that a key set to "" still counts as the first match and a later pair cannot
  // replace it.
  std::optional<std::string> found;
  ForEachPair(connection, [&](const std::string& name, const std::string& value) {
    if (!found && Upper(name) == wanted) found = value;
  });
  return found.value_or("");
}

std::string WithDefault(const std::string& connection, const std::string& key,
                        const std::string& value) {
  const std::string wanted = Upper(key);
  bool set = false;
  ForEachPair(connection, [&](const std::string& name, const std::string&) {
    if (Upper(name) == wanted) set = true;
  });
  if (set) return connection;
  std::string text = connection;
  // A string that ends in ';' gets no second one, and an empty string gets none in front.
  if (!text.empty() && text.back() != ';') text += ';';
  return text + key + "=" + ConnectionValue(value);
}

}  // namespace orvantis::odbc
