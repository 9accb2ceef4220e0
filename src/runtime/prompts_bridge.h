// SPDX-License-Identifier: MIT
// The prompts across the module boundary: the side that shows them exports a
// TerminalPrompts as an OrvPrompts table; the side that asks imports one as a
// TerminalPrompts. The typed secret goes straight into the asker's Secret.
#pragma once

#include "runtime/module_abi.h"
#include "runtime/module_failure.h"
#include "runtime/prompts.h"

namespace orvantis {

// An OrvPrompts table over `prompts`, which must outlive it. Not copyable: the
// table points to this object.
class ExportedPrompts {
 public:
  explicit ExportedPrompts(TerminalPrompts& prompts);
  ExportedPrompts(const ExportedPrompts&) = delete;
  ExportedPrompts& operator=(const ExportedPrompts&) = delete;

  const OrvPrompts* Table() const { return &table_; }

 private:
  static OrvStatus AskLogin(void* context, const char* data_source, const char* user,
                            OrvSecretSink* password, int* answered, OrvFailure* failure);
  static OrvStatus AskTable(void* context, const char* table, int again, OrvSecretSink* password,
                            int* answered, OrvFailure* failure);
  static void ShowWait(void* context, const char* what);
  static void Trace(void* context, const char* step);

  TerminalPrompts& prompts_;
  FailureSlot slot_;
  OrvPrompts table_;
};

// The prompts of an OrvPrompts table; a failure there is raised here. With a
// null table there are no prompts: every one counts as refused.
class ImportedPrompts : public TerminalPrompts {
 public:
  explicit ImportedPrompts(const OrvPrompts* table) : table_(table) {}

  bool AskLoginPassword(std::string_view data_source, std::string_view user,
                        Secret* password) override;
  bool AskTablePassword(std::string_view table, bool again, Secret* password) override;
  void ShowWait(std::string_view what) override;
  bool Tracing() const override;
  void Trace(std::string_view step) override;

 private:
  const OrvPrompts* table_;
};

}  // namespace orvantis
