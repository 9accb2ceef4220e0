#include "export/file_offer.h"

#include "dialogue/ask_yes_no.h"

namespace orvantis {

void OfferFileSave(Console& console, const Guid&) {
  // No save dialog can be shown yet: a yes is a dialog that is not accepted.
  AskYesNo(console, "Would you like to save this GUID to file? (Enter 'Y' or 'N') ");
  console.out.WriteLine("GUID not saved to file.");
  console.out.WriteEmptyLine();
}

}  // namespace orvantis
