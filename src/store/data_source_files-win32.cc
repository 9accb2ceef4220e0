// SPDX-License-Identifier: MIT
#include <stdlib.h>

#include "runtime/wide_text.h"
#include "store/data_source.h"

namespace orvantis {

namespace {

// A variable of the environment as the program's text, "" when unset: read
// wide, since a user's profile folder may have a name that the ANSI code page
// cannot spell.
std::string Variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value == nullptr ? "" : NarrowText(value);
}

std::string FileIn(const wchar_t* folder_variable) {
  std::string folder = Variable(folder_variable);
  if (folder.empty()) return "";
  return folder + "\\Orvantis\\datasources.ini";
}

}  // namespace

std::string NamedDataSourceFile() { return Variable(L"ORVANTIS_DATASOURCES"); }

std::string SystemDataSourceFile() { return FileIn(L"PROGRAMDATA"); }

// The user's roaming settings, then the machine's: where the system keeps
// each program's settings for a user and for everyone.
std::vector<std::string> DefaultDataSourceFiles() {
  std::vector<std::string> files;
  for (const wchar_t* folder : {L"APPDATA", L"PROGRAMDATA"}) {
    std::string file = FileIn(folder);
    if (!file.empty()) files.push_back(file);
  }
  return files;
}

}  // namespace orvantis
