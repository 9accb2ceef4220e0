// SPDX-License-Identifier: MIT
// The data-access layer's prompts on the controlling terminal, which the
// program offers the engines. Passed to engine modules, never reached through
// the executable's symbols.
#pragma once

#include <string>
#include <string_view>

#include "runtime/secret.h"

namespace orvantis {

class TerminalPrompts {
 public:
  virtual ~TerminalPrompts() = default;

  // The login prompt of a server data source: its name and the user name, then a
  // password read with echo off. False when there is no terminal, the user
  // cancelled, or the answer was empty.
  virtual bool AskLoginPassword(std::string_view data_source, std::string_view user,
                                Secret* password) = 0;

  // The password prompt of a protected table. False when there is no terminal or
  // the user cancelled. `again` is set after a wrong password.
  virtual bool AskTablePassword(std::string_view table, bool again, Secret* password) = 0;

  // While an engine waits longer than a second for its server (a failover, a
  // full server, a synchronous standby) or for another program's lock on a
  // table file: what it waits for ("the database server: ...", "table file
  // PATH: ..."), so that a person is not left before a silent screen; empty
  // once the wait is over, before the dialogue goes on. Shown only where
  // someone can see it; never fails.
  virtual void ShowWait(std::string_view /*what*/) {}

  // Whether the run keeps a trace of its steps (--verbose); off by default,
  // so that a step's line is formed only where someone reads it.
  virtual bool Tracing() const { return false; }
  // One step of the run for its trace: which file, host, wait or outcome.
  // Never a password. Never fails.
  virtual void Trace(std::string_view /*step*/) {}
};

// Adds the line that `text()` forms to the trace of `prompts`, if it keeps
// one; nothing is formed otherwise.
template <typename Text>
void TraceStep(TerminalPrompts* prompts, Text&& text) {
  if (prompts != nullptr && prompts->Tracing()) prompts->Trace(text());
}

}  // namespace orvantis
