// SPDX-License-Identifier: MIT
#include "store/file_system.h"

namespace orvantis {

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (IsSeparator(directory.back())) return directory + name;
  // A folder written with '\' (on Windows) goes on with '\', so that the
  // path shown to the user is in one form.
  const bool backslashes = IsSeparator('\\') && directory.find('\\') != std::string::npos;
  return directory + (backslashes ? '\\' : '/') + name;
}

std::string DirectoryPart(const std::string& path) {
  std::string::size_type last = std::string::npos;
  for (std::string::size_type i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) last = i;
  }
  if (last == std::string::npos) return "";
  // The root keeps its separator ("/", and on Windows "C:\").
  bool root = last == 0 || (last == 2 && path[1] == ':' && IsSeparator('\\'));
  return path.substr(0, root ? last + 1 : last);
}

std::string FileNamePart(const std::string& path) {
  for (std::string::size_type i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(i);
  }
  return path;
}

}  // namespace orvantis
