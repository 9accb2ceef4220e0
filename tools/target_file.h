// SPDX-License-Identifier: MIT
// The data-source file that a command changes: the one that --file names,
// the system's with --system, else the first one that the program reads.
#pragma once

#include <string>

#include "tools/command_line.h"

namespace orvantis::tool {

inline constexpr const char* kFileOption = "file";
inline constexpr const char* kSystemOption = "system";

struct FileToChange {
  std::string path;
  // The folder's mode where it must be made: the user's is private to the
  // user, the system's readable by everyone.
  unsigned folder_mode = 0700;
};

// The file that `line`'s command changes.
FileToChange ChosenFile(const CommandLine& line);

// The text of `file` as the program's text, "" when it is not there; a file in
// the ANSI code page becomes UTF-8 as a whole, never a mixture of both.
std::string ReadFileToChange(const std::string& file);

// Replaces `file` by `text` as a whole (runtime/replace_file.h), making its
// folder where it is missing.
void WriteFileToChange(const FileToChange& file, const std::string& text);

}  // namespace orvantis::tool
