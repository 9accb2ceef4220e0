#include "store/paradox/paradox_companions.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <strings.h>

#include <cctype>
#include <memory>

#include "runtime/exception.h"

namespace orvantis::paradox {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// PX, VAL, Xnn, Ynn, XGn, YGn, with n a hexadecimal digit, in any letter case.
bool IsCompanionExtension(const std::string& ext) {
  if (strcasecmp(ext.c_str(), "px") == 0 || strcasecmp(ext.c_str(), "val") == 0) return true;
  if (ext.size() != 3) return false;
  char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[0])));
  if (kind != 'X' && kind != 'Y') return false;
  bool grouped = std::toupper(static_cast<unsigned char>(ext[1])) == 'G';
  return (grouped || IsHex(ext[1])) && IsHex(ext[2]);
}

}  // namespace

std::optional<std::string> FindIndexOrValidityFile(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string stem = file.substr(0, file.find_last_of('.'));
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) throw EDBEngineError("Cannot list directory " + dir + ": " + strerror(errno));
  while (dirent* entry = readdir(listing.get())) {
    std::string name = entry->d_name;
    std::string::size_type dot = name.find_last_of('.');
    if (dot == std::string::npos || dot != stem.size()) continue;
    if (strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0) continue;
    if (IsCompanionExtension(name.substr(dot + 1))) return name;
  }
  return std::nullopt;
}

}  // namespace orvantis::paradox
