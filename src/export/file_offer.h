// The offer to save the GUID's text to a file chosen in a save dialog.
#pragma once

#include "identifier/guid.h"
#include "runtime/console.h"

namespace orvantis {

void OfferFileSave(Console& console, const Guid& guid);

}  // namespace orvantis
