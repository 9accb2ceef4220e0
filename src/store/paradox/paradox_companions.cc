// SPDX-License-Identifier: MIT
#include "store/paradox/paradox_companions.h"

#include <algorithm>
#include <cctype>

#include "runtime/exception.h"
#include "store/file_system.h"

namespace orvantis::paradox {

namespace {

// The sizes are compared first, so std::equal cannot run past the end of `b`. The casts matter
// because tolower is undefined for negative char values.
bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// PX, VAL, Xnn, Ynn, XGn, YGn, with n a hexadecimal digit, in any letter case.
bool IsCompanionExtension(const std::string& ext) {
  if (SameLetters(ext, "px") || SameLetters(ext, "val")) return true;
  if (ext.size() != 3) return false;
  char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[0])));
  if (kind != 'X' && kind != 'Y') return false;
  // G is no hexadecimal digit, so it needs its own test: X0a and YGF pass, XGG fails on its last
  // letter.
  bool grouped = std::toupper(static_cast<unsigned char>(ext[1])) == 'G';
  return (grouped || IsHex(ext[1])) && IsHex(ext[2]);
}

}  // namespace

std::optional<std::string> FindIndexOrValidityFile(const std::string& path) {
  // A bare file name has no directory part and is looked for in the current directory.
  const std::string dir = DirectoryPart(path).empty() ? std::string(".") : DirectoryPart(path);
  std::string file = FileNamePart(path);
  // Without a dot, find_last_of gives npos and the whole name is the stem.
  std::string stem = file.substr(0, file.find_last_of('.'));
  std::string why;
  std::optional<std::vector<std::string>> names = DirectoryNames(dir, &why);
  // An unreadable directory must not pass for one without companions, or the caller would go on to
  // store its record.
  if (!names) throw EDBEngineError("Cannot list directory " + dir + ": " + why);
  for (const std::string& name : *names) {
    std::string::size_type dot = name.find_last_of('.');
    // For the stem "scid", "scid.px" has its last dot at 4 and goes on; "scid.old.px" has it at 8
    // and is skipped.
    if (dot == std::string::npos || dot != stem.size()) continue;
    if (!SameLetters(name.substr(0, dot), stem)) continue;
    // The table file itself gets this far too, but an extension such as "db" is turned down here.
    if (IsCompanionExtension(name.substr(dot + 1))) return name;
  }
  return std::nullopt;
}

}  // namespace orvantis::paradox
