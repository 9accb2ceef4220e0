// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include "dialogue/verbose_trace.h"

namespace orvantis {

TraceStream::TraceStream() : stream_(kNoStream) {
  NativeStream err = OpenStandardStream(StandardStream::kError);
  if (err == kNoStream) return;
  // Above the standard descriptors, closed in any program that the run starts.
  int copy = fcntl(static_cast<int>(err), F_DUPFD_CLOEXEC, 3);
  if (copy >= 0) stream_ = copy;
}

TraceStream::~TraceStream() {
  if (stream_ != kNoStream) close(static_cast<int>(stream_));
}

}  // namespace orvantis
