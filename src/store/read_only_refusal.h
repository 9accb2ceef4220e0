// SPDX-License-Identifier: MIT
// A table that refuses to be written: the layer's own failure, which it
// raises itself where the engine says beforehand that the table may only be
// read (Cursor::ReadOnly), and which an engine raises where only the write
// tells (a file that cannot be written, a server that refuses the write as
// read-only). Its words are the layer's (store/table.cc), whichever raised it.
#pragma once

#include "runtime/exception.h"

namespace orvantis {

class ReadOnlyRefusal : public EDatabaseError {
 public:
  ReadOnlyRefusal();
};

}  // namespace orvantis
