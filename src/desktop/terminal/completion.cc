// SPDX-License-Identifier: MIT
#include "desktop/terminal/completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "desktop/terminal/concat.h"
#include "desktop/terminal/file_name.h"

namespace orvantis::terminal {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The names in `folder` that start with `prefix`, folders marked with '/'.
std::vector<std::string> Candidates(const std::string& folder, std::string_view prefix,
                                    const std::vector<std::string>& patterns) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    // A view into the directory entry, good only until the next readdir, so names are copied when
    // they are kept.
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !name.starts_with(prefix)) continue;
    // Hidden names are offered only once the user has typed the leading dot.
    if (name.starts_with(".") && !prefix.starts_with(".")) continue;
    struct stat st;  // followed: a link to a folder is browsed like one
    // A link whose target is gone fails here and is left out.
    if (stat(Concat({folder, "/", name}).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Folders skip the patterns, since the wanted file may lie inside one.
      names.push_back(Concat({name, "/"}));
    } else if (MatchesFilter(name, patterns)) {
      names.emplace_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Needs at least one name. The length starts at the whole first name and can only shrink:
// "report.txt" and "repair.txt" give 3.
std::size_t CommonPrefixLength(const std::vector<std::string>& names) {
  std::size_t length = names.front().size();
  for (const std::string& name : names) {
    std::size_t i = 0;
    while (i < length && i < name.size() && name[i] == names.front()[i]) ++i;
    length = i;
  }
  return length;
}

}  // namespace

Completion Complete(std::string_view typed, std::string_view base, std::string_view home,
                    const std::vector<std::string>& patterns) {
  std::size_t slash = typed.find_last_of('/');
  // The slash stays with the folder, so "/et" splits into "/" and "et", and the root is not lost.
  // Without a slash the whole text is the prefix.
  std::string_view folder_text = slash == std::string_view::npos ? "" : typed.substr(0, slash + 1);
  std::string_view prefix = typed.substr(folder_text.size());
  std::string folder = ResolveTypedName(folder_text.empty() ? "." : folder_text, base, home).path;
  Completion completion;
  completion.matches = Candidates(folder, prefix, patterns);
  if (completion.matches.empty()) return completion;
  std::size_t common = CommonPrefixLength(completion.matches);
  // Every match starts with the prefix, so `common` is never the smaller and the subtraction
  // cannot wrap. For "docs/re" with matches "repair.txt" and "report.txt", the common length is 3,
  // the prefix 2, and "p" is inserted.
  completion.insert = completion.matches.front().substr(prefix.size(), common - prefix.size());
  return completion;
}

}  // namespace orvantis::terminal
