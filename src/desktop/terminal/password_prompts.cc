// SPDX-License-Identifier: MIT
#include "desktop/terminal/password_prompts.h"

#include <string>
#include <string_view>

#include "desktop/terminal/concat.h"
#include "desktop/terminal/tty.h"

namespace orvantis::terminal {

namespace {

constexpr int kLoneEscapeMs = 100;

// Reads the rest of a key's escape sequence: ESC [ parameters final-byte,
// ESC O letter, or ESC and one byte.
void SkipEscapeSequence(ControllingTerminal& tty) {
  auto next = [&](unsigned char* byte) {
    return tty.ByteFollows(kLoneEscapeMs) && tty.ReadByte(byte) == ControllingTerminal::Read::kByte;
  };
  unsigned char byte = 0;
  if (!next(&byte)) return;
  if (byte == 'O') {
    next(&byte);
  } else if (byte == '[') {
    while (next(&byte) && (byte < 0x40 || byte > 0x7e)) {
    }
  }
}

enum class Key { kCharacter, kEnter, kCancel, kErase, kEraseAll, kIgnored, kGone };

// One key of a secret: a byte, or what the terminal made of it.
Key NextKey(ControllingTerminal& tty, const std::string& prompt, bool empty, char* character) {
  for (;;) {
    unsigned char byte = 0;
    switch (tty.ReadByte(&byte)) {
      case ControllingTerminal::Read::kGone:
        return Key::kGone;
      case ControllingTerminal::Read::kInterrupted:
        if (tty.TakeContinued() && !tty.Write(Concat({"\r", prompt}))) return Key::kGone;
        continue;
      case ControllingTerminal::Read::kByte:
        break;
    }
    switch (byte) {
      case '\r':
      case '\n':
        return Key::kEnter;
      case 0x03:  // Ctrl-C
      case 0x07:
        return Key::kCancel;  // Ctrl-G
      case 0x04:
        return empty ? Key::kCancel : Key::kIgnored;
      case 0x08:
      case 0x7f:
        return Key::kErase;
      case 0x15:
        return Key::kEraseAll;  // Ctrl-U
      case 0x1b:
        if (!tty.ByteFollows(kLoneEscapeMs)) return Key::kCancel;
        SkipEscapeSequence(tty);  // an arrow or function key: no part of the secret
        return Key::kIgnored;
      default:
        *character = static_cast<char>(byte);
        byte = 0;
        return Key::kCharacter;
    }
  }
}

// Shows `lines`, then `prompt`, and reads a secret with nothing echoed. Keys
// typed before the prompt are dropped, so that they are not taken for it.
bool AskSecret(const std::string& lines, const std::string& prompt, Secret* secret) {
  secret->Wipe();
  ControllingTerminal tty;
  if (!tty.Usable()) return false;
  tty.KeysUnechoedDroppingTypeAhead();
  if (!tty.Write(lines + prompt)) return false;
  for (;;) {
    char character = 0;
    switch (NextKey(tty, prompt, secret->empty(), &character)) {
      case Key::kCharacter:
        secret->Append(character);
        character = 0;
        continue;
      case Key::kErase:
        secret->DropLast();
        continue;
      case Key::kEraseAll:
        secret->Wipe();
        continue;
      case Key::kIgnored:
        continue;
      case Key::kEnter:
        tty.Write("\n");
        return !secret->empty();
      case Key::kCancel:
        tty.Write("\n");
        break;
      case Key::kGone:
        break;
    }
    secret->Wipe();
    return false;
  }
}

std::string Quoted(std::string_view text) { return Concat({"\"", text, "\""}); }

class Prompts : public TerminalPrompts {
 public:
  bool AskLoginPassword(std::string_view data_source, std::string_view user,
                        Secret* password) override {
    std::string lines = Concat({"Log in to data source ", Quoted(data_source), "\n"});
    if (!user.empty()) lines += Concat({"User name: ", user, "\n"});
    return AskSecret(lines, "Password: ", password);
  }

  bool AskTablePassword(std::string_view table, bool again, Secret* password) override {
    std::string lines = again ? Concat({"Wrong password for table ", Quoted(table), ".\n"})
                              : Concat({"Table ", Quoted(table), " is protected by a password.\n"});
    return AskSecret(lines, "Password: ", password);
  }
};

}  // namespace

TerminalPrompts& PasswordPrompts() {
  static Prompts prompts;
  return prompts;
}

}  // namespace orvantis::terminal
