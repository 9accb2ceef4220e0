// SPDX-License-Identifier: MIT
#include "desktop/terminal/line_editor.h"

#include <fcntl.h>
#include <histedit.h>
#include <unistd.h>

#include <cwchar>
#include <utility>

#include "runtime/visible_text.h"

namespace orvantis::terminal {

namespace {

constexpr wchar_t kCancelKey = L'\a';  // Ctrl-G, which a lone Escape stands for
constexpr int kLoneEscapeMs = 100;     // an arrow key's bytes arrive together

std::FILE* OpenStream(int fd, const char* mode) {
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  std::FILE* stream = fdopen(copy, mode);
  if (stream == nullptr) close(copy);
  return stream;
}

std::string_view TextBeforeCursor(EditLine* editor) {
  const LineInfo* info = el_line(editor);
  return {info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)};
}

std::string_view WholeLine(EditLine* editor) {
  const LineInfo* info = el_line(editor);
  return {info->buffer, static_cast<std::size_t>(info->lastchar - info->buffer)};
}

}  // namespace

LineEditor::LineEditor(ControllingTerminal& tty, Completer completer)
    : tty_(tty), completer_(std::move(completer)) {
  in_ = OpenStream(tty_.fd(), "r");
  out_ = OpenStream(tty_.fd(), "w");
  if (in_ == nullptr || out_ == nullptr) return;
  editor_ = el_init("orvantis-guid", in_, out_, out_);
  if (editor_ == nullptr) return;
  Configure();
  BindKeys();
}

void LineEditor::Configure() {
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_PROMPT, &LineEditor::PromptText);
  el_set(editor_, EL_GETCFN, &LineEditor::ReadKey);
  // Ctrl-C is a key while editing, not a signal.
  el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
}

void LineEditor::BindKeys() {
  // The wide form keeps the names as given; the narrow one copies them and never
  // frees the copies.
  el_wset(editor_, EL_ADDFN, L"orvantis-cancel", L"Cancel", &LineEditor::Cancel);
  el_wset(editor_, EL_ADDFN, L"orvantis-delete-or-cancel", L"Delete, or cancel on an empty line",
          &LineEditor::DeleteOrCancel);
  el_wset(editor_, EL_ADDFN, L"orvantis-complete", L"Complete a file name",
          &LineEditor::CompleteKey);
  el_set(editor_, EL_BIND, "^C", "orvantis-cancel", nullptr);
  el_set(editor_, EL_BIND, "^G", "orvantis-cancel", nullptr);
  el_set(editor_, EL_BIND, "^D", "orvantis-delete-or-cancel", nullptr);
  el_set(editor_, EL_BIND, "^I", "orvantis-complete", nullptr);
}

LineEditor::~LineEditor() {
  if (editor_ != nullptr) el_end(editor_);
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
}

LineEditor::Outcome LineEditor::ReadLine(const std::string& prompt, bool complete,
                                         std::string* line) {
  prompt_ = prompt;
  complete_ = complete;
  cancelled_ = false;
  after_tab_ = false;
  int count = 0;
  const char* text = el_gets(editor_, &count);
  // libedit leaves the terminal in its ordinary mode between lines.
  tty_.KeysUnechoed();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  if (cancelled_) {
    WriteLine("");  // the cursor still stands on the edit line
    return Outcome::kCancelled;
  }
  if (text == nullptr || gone_) return Outcome::kGone;
  line->assign(text, static_cast<std::size_t>(count));
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  return Outcome::kLine;
}

bool LineEditor::WriteLine(std::string_view text) {
  std::fflush(out_);
  return tty_.Write(std::string(text) + "\n");
}

LineEditor& LineEditor::Of(EditLine* editor) {
  void* self = nullptr;
  el_get(editor, EL_CLIENTDATA, &self);
  return *static_cast<LineEditor*>(self);
}

char* LineEditor::PromptText(EditLine* editor) { return Of(editor).prompt_.data(); }

int LineEditor::ReadKey(EditLine* editor, wchar_t* key) {
  LineEditor& self = Of(editor);
  for (;;) {
    if (self.tty_.TakeContinued()) el_set(editor, EL_REFRESH);  // back from a stop
    unsigned char byte = 0;
    switch (self.tty_.ReadByte(&byte)) {
      case ControllingTerminal::Read::kInterrupted:
        continue;
      case ControllingTerminal::Read::kGone:
        self.gone_ = true;
        return 0;
      case ControllingTerminal::Read::kByte:
        break;
    }
    if (byte == 0x1b && std::mbsinit(&self.decode_state_)) {
      *key = self.tty_.ByteFollows(kLoneEscapeMs) ? L'\x1b' : kCancelKey;
      return 1;
    }
    // A character of several bytes is handed on once it is whole. A byte that
    // breaks a sequence drops the sequence and is taken on its own.
    char piece = static_cast<char>(byte);
    std::size_t used = std::mbrtowc(key, &piece, 1, &self.decode_state_);
    if (used == static_cast<std::size_t>(-1)) {
      self.decode_state_ = {};
      used = std::mbrtowc(key, &piece, 1, &self.decode_state_);
    }
    if (used == static_cast<std::size_t>(-2)) continue;
    if (used == static_cast<std::size_t>(-1)) {  // no character at all: dropped
      self.decode_state_ = {};
      continue;
    }
    return 1;
  }
}

unsigned char LineEditor::Cancel(EditLine* editor, int) {
  Of(editor).cancelled_ = true;
  return CC_EOF;
}

unsigned char LineEditor::DeleteOrCancel(EditLine* editor, int key) {
  const LineInfo* info = el_line(editor);
  if (info->buffer == info->lastchar) return Cancel(editor, key);
  if (info->cursor == info->lastchar) return CC_ERROR;
  el_cursor(editor, 1);
  el_deletestr(editor, 1);
  return CC_REFRESH;
}

unsigned char LineEditor::CompleteKey(EditLine* editor, int) {
  LineEditor& self = Of(editor);
  if (!self.complete_) return CC_ERROR;
  // No exception may pass through libedit: it is held and raised after el_gets.
  try {
    return self.ShowCompletion();
  } catch (...) {
    self.failure_ = std::current_exception();
    self.cancelled_ = true;
    return CC_EOF;
  }
}

unsigned char LineEditor::ShowCompletion() {
  Completion completion = completer_(TextBeforeCursor(editor_));
  // A Tab right after a Tab, with the line unchanged, lists what matches.
  bool second_tab = after_tab_ && WholeLine(editor_) == last_tab_line_;
  if (!completion.insert.empty()) el_insertstr(editor_, completion.insert.c_str());
  after_tab_ = true;
  last_tab_line_ = WholeLine(editor_);
  if (!completion.insert.empty()) return CC_REFRESH;
  if (completion.matches.size() > 1 && second_tab) {
    ListMatches(completion.matches);
    return CC_REDISPLAY;
  }
  return CC_REFRESH_BEEP;
}

void LineEditor::ListMatches(const std::vector<std::string>& matches) {
  std::string listing = "\n";
  for (const std::string& name : matches) {
    listing += (listing.size() > 1 ? "  " : "") + VisibleText(name);
  }
  listing += "\n";
  std::fputs(listing.c_str(), out_);
  std::fflush(out_);
}

}  // namespace orvantis::terminal
