// SPDX-License-Identifier: MIT
// What the dialogue reaches of the desktop, handed in by its caller: the
// system's own parts in the program, stand-ins in tests.
#pragma once

#include "desktop/clipboard.h"
#include "desktop/save_dialog.h"
#include "runtime/text_file.h"

namespace orvantis {

struct Desktop {
  TClipboard& clipboard;
  SaveFileDialog& save_dialog;
  TextFileOpener& text_files;
};

}  // namespace orvantis
