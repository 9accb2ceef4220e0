// SPDX-License-Identifier: MIT
// The run's trace (--verbose): one line a step on standard error, with the
// time since the run began, so that a person or a boot log can see which
// file defined the data source, which host served, and why a run waited.
// Standard output, where the dialogue and --print write, is never touched.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "runtime/prompts.h"
#include "runtime/system_stream.h"

namespace orvantis {

// A copy of standard error that the trace writes to: an engine's client
// library may point standard error elsewhere while it works (libpq's warnings
// go to the null device), and its steps are still traced.
class TraceStream {
 public:
  TraceStream();
  ~TraceStream();
  TraceStream(const TraceStream&) = delete;
  TraceStream& operator=(const TraceStream&) = delete;

  NativeStream get() const { return stream_; }

 private:
  NativeStream stream_;
};

// One line of the trace: "orvantis-guid: 0.012 s: STEP" and the line break;
// the step's own line breaks are joined and its control bytes made visible.
std::string TraceLine(std::chrono::steady_clock::duration since_start, std::string_view step);

// The program's prompts with the trace on: every prompt and wait goes on to
// `prompts`; every step is written to standard error.
class TracedPrompts : public TerminalPrompts {
 public:
  explicit TracedPrompts(TerminalPrompts& prompts)
      : prompts_(prompts), start_(std::chrono::steady_clock::now()) {}

  bool AskLoginPassword(std::string_view data_source, std::string_view user,
                        Secret* password) override {
    return prompts_.AskLoginPassword(data_source, user, password);
  }
  bool AskTablePassword(std::string_view table, bool again, Secret* password) override {
    return prompts_.AskTablePassword(table, again, password);
  }
  void ShowWait(std::string_view what) override {
    waiting_ = what;
    prompts_.ShowWait(what);
  }
  bool Tracing() const override { return true; }
  void Trace(std::string_view step) override;

 private:
  TerminalPrompts& prompts_;
  std::chrono::steady_clock::time_point start_;
  TraceStream stream_;
  std::string waiting_;  // what the waiting line shows now, if anything
};

}  // namespace orvantis
