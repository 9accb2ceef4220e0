// SPDX-License-Identifier: MIT
#include "dialogue/clipboard_offer.h"

#include "dialogue/ask_yes_no.h"

namespace orvantis {

// Asks first and puts the GUID's text on the clipboard only after a yes; the success line follows
// the copy, so an exception thrown by the copy skips it and reaches the caller.
void OfferClipboardCopy(Console& console, const Guid& guid, TClipboard& clipboard) {
  if (!AskYesNo(console,
                "Would you like to copy this GUID to the clipboard? (Enter 'Y' or 'N') ")) {
    console.out.WriteLine("GUID not copied to clipboard.");
    console.out.WriteEmptyLine();
    return;
  }
  clipboard.SetAsText(GuidToText(guid));  // formed afresh, not the GUID line's
  console.out.WriteLine("GUID copied to the clipboard.");
  console.out.WriteEmptyLine();
}

}  // namespace orvantis
