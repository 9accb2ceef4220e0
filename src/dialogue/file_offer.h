// SPDX-License-Identifier: MIT
// The offer to save the GUID's text to a file chosen in a save dialog.
#pragma once

#include "desktop/save_dialog.h"
#include "identifier/guid.h"
#include "runtime/console.h"
#include "runtime/text_file.h"

namespace orvantis {

// Asks whether to save the GUID and, on yes, writes its text to the file that
// the user chooses in a dialog of `platform`, opened through `files`.
void OfferFileSave(Console& console, const Guid& guid, SaveFileDialog& platform,
                   TextFileOpener& files);

}  // namespace orvantis
