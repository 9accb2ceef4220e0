// SPDX-License-Identifier: MIT
#include "runtime/prompts_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvantis {
namespace {

class TracingPrompts : public TerminalPrompts {
 public:
  explicit TracingPrompts(bool tracing) : tracing_(tracing) {}
  bool AskLoginPassword(std::string_view, std::string_view, Secret*) override { return false; }
  bool AskTablePassword(std::string_view, bool, Secret*) override { return false; }
  bool Tracing() const override { return tracing_; }
  void Trace(std::string_view step) override { steps.emplace_back(step); }
  std::vector<std::string> steps;

 private:
  bool tracing_;
};

// A module sees the program's trace as the program keeps it: on, and every
// step reaches it; off, and the module forms none.
TEST(PromptsBridgeTest, TheTraceCrossesAsTheProgramKeepsIt) {
  for (bool tracing : {true, false}) {
    SCOPED_TRACE(tracing ? "traced" : "not traced");
    TracingPrompts program(tracing);
    ExportedPrompts exported(program);
    ImportedPrompts in_module(exported.Table());
    EXPECT_EQ(in_module.Tracing(), tracing);
    TraceStep(&in_module, [] { return std::string("host a, port 1: open, the primary"); });
    EXPECT_EQ(program.steps, tracing ? std::vector<std::string>{"host a, port 1: open, the primary"}
                                     : std::vector<std::string>{});
  }
  ImportedPrompts none(nullptr);
  EXPECT_FALSE(none.Tracing());
}

}  // namespace
}  // namespace orvantis
