// SPDX-License-Identifier: MIT
#include "dialogue/run.h"

#include <string>

#include "dialogue/clipboard_offer.h"
#include "dialogue/file_offer.h"
#include "dialogue/report_failure.h"
#include "identifier/stored_guid.h"

namespace orvantis {

namespace {

// Carries one run from the stored GUID through the clipboard and file offers to a closing prompt.
// The GUID line and both offers share one try block, so the first std::exception skips whatever is
// left of them, is reported, and still leads to the prompt.
constexpr std::string_view kClosingPrompt =
    "Press 'Enter' or 'Return' to close this program . . . ";

void ShowAndOffer(Console& console, const GuidGenerator& generator, const EngineServices& services,
                  const Desktop& desktop) {
  const Guid guid = ObtainStoredGuid(generator, services);
  // Formed whole before any of it is written.
  const std::string line = "Orvantis GUID is " + GuidToText(guid) + ".";
  console.out.WriteLine(line);
  console.out.WriteEmptyLine();
  OfferClipboardCopy(console, guid, desktop.clipboard);
  OfferFileSave(console, guid, desktop.save_dialog, desktop.text_files);
}

}  // namespace

void RunDialogue(Console& console, const GuidGenerator& generator, const EngineServices& services,
                 const Desktop& desktop) {
  try {
    ShowAndOffer(console, generator, services, desktop);
  } catch (const std::exception& failure) {
    ReportFailure(console, failure);
  }
  console.out.WritePrompt(kClosingPrompt);
  // The line's content is dropped. End of input returns as well, so a run without input left does
  // not wait here.
  console.in.SkipLine();
}

}  // namespace orvantis
