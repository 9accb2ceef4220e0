// SPDX-License-Identifier: MIT
// The folder of a STANDARD data source as the administrator names it.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvantis::tool {

// `given` (relative to `cwd` unless absolute) as an absolute path without ".",
// "..", doubled or trailing separators, by its letters alone. On Windows the
// separators become '\', and a path that names only a drive ("D:data") or
// only a root ("\data") is completed as the system completes it.
std::string LexicalAbsolutePath(const std::string& given, const std::string& cwd);

// `given` (relative to `cwd` unless absolute) as a normalised absolute path,
// as LexicalAbsolutePath gives it. The folder must exist unless `create` is
// set, which makes it and the folders above it. On POSIX a name that,
// normalised by its letters alone, would reach another folder (a ".." after a
// symbolic link) is resolved by the system instead; Windows itself takes ".."
// by the letters. Fails (Exception) when the path is not a folder or cannot be
// made.
std::string NormalisedDirectory(const std::string& given, const std::string& cwd, bool create);

// Makes `dir` and the folders above it that are missing, with `mode` less the
// umask, as mkdir -p does (on Windows they take the permissions of the folder
// above, as new folders there do).
void MakeDirectories(const std::string& dir, mode_t mode);

// The process's current directory.
std::string CurrentDirectory();

}  // namespace orvantis::tool
