// SPDX-License-Identifier: MIT
#include "runtime/prompts_bridge.h"

#include <new>
#include <string>

#include "runtime/module.h"

namespace orvantis {

namespace {

// Hands the prompt's answer on byte by byte, without a copy in between.
class SinkSecret {
 public:
  explicit SinkSecret(OrvSecretSink* sink) : sink_(sink) {}
  void Deliver(const Secret& secret) const {
    for (std::size_t i = 0; i < secret.size(); ++i) {
      // The sink answers with a bare status and no reason. A refused byte is raised as bad_alloc,
      // which Guard then reports as ORV_FAILURE_OUT_OF_MEMORY.
      if (sink_->append(sink_->context, secret.c_str()[i]) != ORV_OK) throw std::bad_alloc();
    }
  }

 private:
  OrvSecretSink* sink_;
};

// The asker's end of the sink: `context` is the Secret that ImportedPrompts was given. It is
// called from the other side of the boundary, so an exception becomes a status here instead of
// leaving the function.
OrvStatus AppendToSecret(void* context, char byte) {
  try {
    static_cast<Secret*>(context)->Append(byte);
    return ORV_OK;
  } catch (...) {
    return ORV_FAILED;
  }
}

}  // namespace

// The table carries `this` as its context, which the static functions cast back. Tracing() is
// asked once, here: a null `trace` entry makes ImportedPrompts::Tracing false, and a later change
// in `prompts` does not alter the table.
ExportedPrompts::ExportedPrompts(TerminalPrompts& prompts)
    : prompts_(prompts),
      table_{ORV_INTERFACE_VERSION,
             this,
             &AskLogin,
             &AskTable,
             &ShowWait,
             prompts.Tracing() ? &Trace : nullptr} {}

OrvStatus ExportedPrompts::AskLogin(void* context, const char* data_source, const char* user,
                                    OrvSecretSink* password, int* answered, OrvFailure* failure) {
  auto* self = static_cast<ExportedPrompts*>(context);
  return self->slot_.Guard(failure, [&] {
    Secret secret;
    *answered = self->prompts_.AskLoginPassword(data_source, user, &secret);
    // An unanswered prompt leaves the sink untouched.
    if (*answered) SinkSecret(password).Deliver(secret);
  });
}

OrvStatus ExportedPrompts::AskTable(void* context, const char* table, int again,
                                    OrvSecretSink* password, int* answered, OrvFailure* failure) {
  auto* self = static_cast<ExportedPrompts*>(context);
  return self->slot_.Guard(failure, [&] {
    Secret secret;
    *answered = self->prompts_.AskTablePassword(table, again != 0, &secret);
    if (*answered) SinkSecret(password).Deliver(secret);
  });
}

void ExportedPrompts::ShowWait(void* context, const char* what) {
  try {
    static_cast<ExportedPrompts*>(context)->prompts_.ShowWait(what);
  } catch (...) {  // a line not shown is no failure
  }
}

void ExportedPrompts::Trace(void* context, const char* step) {
  try {
    static_cast<ExportedPrompts*>(context)->prompts_.Trace(step);
  } catch (...) {  // a trace line lost is no failure
  }
}

bool ImportedPrompts::Tracing() const {
  // The version is compared before `trace` is read, since a table of another version may hold
  // something else there. A mismatch just means no tracing, where the password prompts throw.
  return table_ != nullptr && table_->version == ORV_INTERFACE_VERSION && table_->trace != nullptr;
}

void ImportedPrompts::Trace(std::string_view step) {
  if (!Tracing()) return;
  // A string_view need not end in NUL, which the C function relies on.
  const std::string text(step);
  table_->trace(table_->context, text.c_str());
}

void ImportedPrompts::ShowWait(std::string_view what) {
  if (table_ == nullptr || table_->show_wait == nullptr) return;
  const std::string text(what);
  table_->show_wait(table_->context, text.c_str());
}

// For a typed "ab", the other side's AskLogin collects it in a Secret of its own, then calls the
// sink twice, so `password` holds both bytes before the call returns with `answered` at 1.
bool ImportedPrompts::AskLoginPassword(std::string_view data_source, std::string_view user,
                                       Secret* password) {
  // A null table counts as a refused prompt; a table of another version throws here, before its
  // functions are used.
  if (CheckedTable(table_, "The prompts") == nullptr) return false;
  OrvSecretSink sink{password, &AppendToSecret};
  int answered = 0;
  const std::string name(data_source), user_name(user);
  // Throws on ORV_FAILED, so `answered` is looked at only after a call that succeeded.
  CheckedCall([&](OrvFailure* failure) {
    return table_->ask_login_password(table_->context, name.c_str(), user_name.c_str(), &sink,
                                      &answered, failure);
  });
  return answered != 0;
}

bool ImportedPrompts::AskTablePassword(std::string_view table, bool again, Secret* password) {
  if (CheckedTable(table_, "The prompts") == nullptr) return false;
  OrvSecretSink sink{password, &AppendToSecret};
  int answered = 0;
  const std::string name(table);
  CheckedCall([&](OrvFailure* failure) {
    return table_->ask_table_password(table_->context, name.c_str(), again ? 1 : 0, &sink,
                                      &answered, failure);
  });
  return answered != 0;
}

}  // namespace orvantis
