// SPDX-License-Identifier: MIT
#include "desktop/terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace orvantis::terminal {

namespace {

// What the signal handlers need. Signals are process-wide, so this is too; it
// is filled only while a ControllingTerminal is open (one at a time).
struct SignalState {
  int fd = -1;
  termios saved{};    // restored before the process stops or ends
  termios editing{};  // set up again after a stop
  volatile sig_atomic_t continued = 0;
};
SignalState signal_state;

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 6> kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
std::array<struct sigaction, kHandledSignals.size()> previous_actions;

void SetAction(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);  // no SA_RESTART: reads see EINTR
}

// Restores the terminal, then lets the signal do what it does by default.
void OnEndingSignal(int signal_number) {
  int saved_errno = errno;
  tcsetattr(signal_state.fd, TCSANOW, &signal_state.saved);
  SetAction(signal_number, SIG_DFL);
  raise(signal_number);  // delivered when this handler returns
  errno = saved_errno;
}

// Restores the terminal, stops, and sets it up again once continued.
void OnStop(int) {
  int saved_errno = errno;
  tcgetattr(signal_state.fd, &signal_state.editing);
  tcsetattr(signal_state.fd, TCSANOW, &signal_state.saved);
  SetAction(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  SetAction(SIGTSTP, OnStop);
  tcsetattr(signal_state.fd, TCSANOW, &signal_state.editing);
  signal_state.continued = 1;
  errno = saved_errno;
}

// Continued after a stop that did not pass through OnStop (SIGSTOP).
void OnContinue(int) {
  int saved_errno = errno;
  tcsetattr(signal_state.fd, TCSANOW, &signal_state.editing);
  signal_state.continued = 1;
  errno = saved_errno;
}

void InstallHandlers() {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    int signal_number = kHandledSignals[i];
    sigaction(signal_number, nullptr, &previous_actions[i]);
    if (previous_actions[i].sa_handler == SIG_IGN) continue;  // e.g. nohup: stays ignored
    bool ending = false;
    for (int s : kEndingSignals) ending = ending || s == signal_number;
    SetAction(signal_number, ending                     ? OnEndingSignal
                             : signal_number == SIGTSTP ? OnStop
                                                        : OnContinue);
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    sigaction(kHandledSignals[i], &previous_actions[i], nullptr);
  }
}

// Sets what the handlers set up again after a stop, with the handlers held
// off so that none of them sees it half written.
void SetEditing(const termios& settings) {
  sigset_t handled, previous;
  sigemptyset(&handled);
  for (int signal_number : kHandledSignals) sigaddset(&handled, signal_number);
  sigprocmask(SIG_BLOCK, &handled, &previous);
  signal_state.editing = settings;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

termios Unechoed(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

int SetSettings(int fd, int when, const termios& settings) {
  int result;
  do {
    result = tcsetattr(fd, when, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

ControllingTerminal::ControllingTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal
  // A background job must not touch the terminal: it has none for our purposes.
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &saved_) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
  signal_state.fd = fd_;
  signal_state.saved = saved_;
  signal_state.editing = Unechoed(saved_);
  signal_state.continued = 0;
  InstallHandlers();
}

ControllingTerminal::~ControllingTerminal() {
  if (fd_ < 0) return;
  Restore();
  RemoveHandlers();
  signal_state.fd = -1;
  close(fd_);
}

void ControllingTerminal::KeysUnechoed() {
  SetEditing(Unechoed(saved_));
  SetSettings(fd_, TCSANOW, Unechoed(saved_));
}

void ControllingTerminal::KeysUnechoedDroppingTypeAhead() {
  SetEditing(Unechoed(saved_));
  SetSettings(fd_, TCSAFLUSH, Unechoed(saved_));
}

void ControllingTerminal::Restore() { SetSettings(fd_, TCSANOW, saved_); }

bool ControllingTerminal::Write(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ControllingTerminal::Read ControllingTerminal::ReadByte(unsigned char* byte) {
  ssize_t n = read(fd_, byte, 1);
  if (n == 1) return Read::kByte;
  return n < 0 && errno == EINTR ? Read::kInterrupted : Read::kGone;
}

bool ControllingTerminal::ByteFollows(int milliseconds) {
  pollfd wanted = {fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&wanted, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (wanted.revents & POLLIN) != 0;
}

bool ControllingTerminal::TakeContinued() {
  bool continued = signal_state.continued != 0;
  signal_state.continued = 0;
  return continued;
}

}  // namespace orvantis::terminal
