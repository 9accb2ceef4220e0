// SPDX-License-Identifier: MIT
#include "tools/target_file.h"

#include "runtime/replace_file.h"
#include "store/data_source.h"
#include "store/file_system.h"
#include "tools/directory_path.h"

namespace orvantis::tool {

// Picks the file together with the mode that WriteFileToChange uses if it has to make the folder.
// '--file' and '--system' have no precedence: both at once is a usage error. With neither, the
// default is the writable data-source file.
FileToChange ChosenFile(const CommandLine& line) {
  if (line.Has(kFileOption) && line.Has(kSystemOption)) {
    throw UsageError("options '--file' and '--system' exclude each other");
  }
  if (line.Has(kFileOption)) {
    const std::string& file = line.Value(kFileOption);
    if (file.empty()) throw UsageError("option '--file' needs a file name");
    return {file, 0755};
  }
  if (line.Has(kSystemOption)) {
    std::string file = SystemDataSourceFile();
    if (file.empty()) throw Exception("The system gives no place for its data source file");
    return {file, 0755};
  }
  return {WritableDataSourceFile(), 0700};
}

std::string ReadFileToChange(const std::string& file) {
  return ReadDataSourceText({file, false}).value_or("");
}

void WriteFileToChange(const FileToChange& file, const std::string& text) {
  // The folder is made first, since the replacement needs it to exist; a path without a folder
  // part skips this.
  if (std::string folder = DirectoryPart(file.path); !folder.empty()) {
    MakeDirectories(folder, static_cast<mode_t>(file.folder_mode));
  }
  ReplaceFileContents(file.path, text);
}

}  // namespace orvantis::tool
