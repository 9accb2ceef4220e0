// SPDX-License-Identifier: MIT
// The folder of a STANDARD data source as the administrator names it.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvantis::tool {

// `given` (relative to `cwd` unless absolute) as an absolute path without ".",
// "..", doubled or trailing slashes, by its letters alone.
std::string LexicalAbsolutePath(const std::string& given, const std::string& cwd);

// `given` (relative to `cwd` unless absolute) as a normalised absolute path:
// no ".", "..", doubled or trailing slashes. The folder must exist unless
// `create` is set, which makes it and the folders above it. A name that is
// normalised by its letters alone would reach another folder (a ".." after a
// symbolic link) is resolved by the system instead. Fails (Exception) when the
// path is not a folder or cannot be made.
std::string NormalisedDirectory(const std::string& given, const std::string& cwd, bool create);

// Makes `dir` and the folders above it that are missing, with `mode` less the
// umask, as mkdir -p does.
void MakeDirectories(const std::string& dir, mode_t mode);

// The process's current directory.
std::string CurrentDirectory();

}  // namespace orvantis::tool
