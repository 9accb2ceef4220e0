// SPDX-License-Identifier: MIT
// Replacing a small file's whole text so that a reader sees either the old text
// or the new one, never a part, and a crash leaves one of the two on disk.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// Replaces the contents of the file at `path` with `text`, creating it when it
// is not there (its folder must exist). A symbolic link is followed first, so
// that the link stays a link and its target gets the new text. The new text is
// written to a temporary file in the target's own folder (a rename across file
// systems fails), made durable, and renamed over the target in one step that is
// durable too: on POSIX the temporary file takes the old file's mode and the
// folder is flushed after the rename; on Windows the move is written through
// and the new file takes the folder's inherited permissions, as every new file
// there does. On failure nothing is left behind and the old file is unchanged;
// the failure (an Exception) names the file, the step and the system's reason.
void ReplaceFileContents(const std::string& path, std::string_view text);

}  // namespace orvantis
