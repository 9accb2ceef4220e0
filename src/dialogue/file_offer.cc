// SPDX-License-Identifier: MIT
#include "dialogue/file_offer.h"

#include <memory>
#include <string>

#include "dialogue/ask_yes_no.h"
#include "runtime/try_finally.h"
#include "runtime/visible_text.h"

namespace orvantis {

namespace {

void WriteNotSaved(Console& console) {
  console.out.WriteLine("GUID not saved to file.");
  console.out.WriteEmptyLine();
}

void ConfigureForText(SaveDialogSettings& settings) {
  settings.default_ext = "txt";
  settings.filter = "Text files (*.txt)|*.txt";
  settings.options |= ofOverwritePrompt;
  // initial_dir stays empty: the dialog starts in the current working
  // directory, which on POSIX needs no process-wide setting.
}

// Writes the text to a fresh file; the close runs, and is tested, whether or
// not the write succeeded.
void SaveText(TextFileOpener& files, const std::string& path, const Guid& guid) {
  std::unique_ptr<OutputFile> file = files.OpenForWriting(path);
  TryFinally([&] { file->Write(GuidToText(guid)); }, [&] { file->Close(); });
}

}  // namespace

void OfferFileSave(Console& console, const Guid& guid, SaveFileDialog& platform,
                   TextFileOpener& files) {
  if (!AskYesNo(console, "Would you like to save this GUID to file? (Enter 'Y' or 'N') ")) {
    WriteNotSaved(console);
    return;
  }
  TSaveDialog dialog(platform);  // exists only after the yes; released on every path
  ConfigureForText(dialog.Settings());
  if (!dialog.Execute()) {
    WriteNotSaved(console);
    return;
  }
  SaveText(files, dialog.FileName(), guid);
  // The name may hold control bytes (a folder's name, a completed file name).
  console.out.WriteLine("GUID saved to file \"" + VisibleText(dialog.FileName()) + "\".");
  console.out.WriteEmptyLine();
}

}  // namespace orvantis
