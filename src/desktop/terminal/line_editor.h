// SPDX-License-Identifier: MIT
// Line editing on the controlling terminal with libedit's own API: all three of
// its streams are the terminal, never the program's standard streams.
#pragma once

#include <cstdio>
#include <cwchar>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/terminal/completion.h"
#include "desktop/terminal/tty.h"

struct editline;

namespace orvantis::terminal {

class LineEditor {
 public:
  // Gives the completion of the text before the cursor.
  using Completer = std::function<Completion(std::string_view typed)>;

  LineEditor(ControllingTerminal& tty, Completer completer);
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;
  ~LineEditor();

  // False when the editor could not be set up: treat as no terminal.
  bool Usable() const { return editor_ != nullptr; }

  enum class Outcome {
    kLine,       // Enter: `line` holds the text
    kCancelled,  // Escape alone, Ctrl-C, Ctrl-G, or Ctrl-D on an empty line
    kGone,       // the terminal cannot be read any more
  };
  // Shows `prompt` after an empty edit line and reads one line. Tab completes
  // only when `complete` is set. Leaves the terminal with keys unechoed.
  Outcome ReadLine(const std::string& prompt, bool complete, std::string* line);

  // Writes a line of the dialog's own below the edit line.
  bool WriteLine(std::string_view text);

 private:
  static char* PromptText(editline* editor);
  static int ReadKey(editline* editor, wchar_t* key);
  static unsigned char Cancel(editline* editor, int key);
  static unsigned char DeleteOrCancel(editline* editor, int key);
  static unsigned char CompleteKey(editline* editor, int key);
  static LineEditor& Of(editline* editor);

  void Configure();
  void BindKeys();
  unsigned char ShowCompletion();
  void ListMatches(const std::vector<std::string>& matches);

  ControllingTerminal& tty_;
  Completer completer_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  editline* editor_ = nullptr;
  std::string prompt_;
  bool complete_ = false;
  bool cancelled_ = false;
  bool gone_ = false;
  std::string last_tab_line_;  // the line when Tab was last pressed, for the listing
  bool after_tab_ = false;
  std::mbstate_t decode_state_{};  // a character's bytes read so far
  std::exception_ptr failure_;     // raised in a callback, rethrown after libedit returns
};

}  // namespace orvantis::terminal
