// SPDX-License-Identifier: MIT
// The offer to copy the GUID's text to the clipboard.
#pragma once

#include "desktop/clipboard.h"
#include "identifier/guid.h"
#include "runtime/console.h"

namespace orvantis {

void OfferClipboardCopy(Console& console, const Guid& guid, TClipboard& clipboard);

}  // namespace orvantis
