// SPDX-License-Identifier: MIT
#include "dialogue/verbose_trace.h"

namespace orvantis {

// No engine points the process's standard error elsewhere on Windows: the
// handle is the system's own, and is not closed here.
TraceStream::TraceStream() : stream_(OpenStandardStream(StandardStream::kError)) {}

TraceStream::~TraceStream() = default;

}  // namespace orvantis
