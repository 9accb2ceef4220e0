// SPDX-License-Identifier: MIT
#include "runtime/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "runtime/console.h"
#include "runtime/io_error.h"

namespace orvantis {

namespace {

void FillIfClosed(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  // open() takes the lowest free number, which is `fd` since the ones below it
  // are filled already.
  int opened = open("/dev/null", flags);
  if (opened != -1 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

void SetDisposition(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void PrepareProcess() {
  FillIfClosed(0, O_WRONLY);
  FillIfClosed(1, O_RDONLY);
  FillIfClosed(2, O_RDONLY);
  SetDisposition(SIGPIPE, SIG_IGN);
  SetDisposition(SIGXFSZ, SIG_IGN);
  SetDisposition(SIGCHLD, SIG_DFL);
}

void ReportEscapedFailure(std::string_view kind, std::string_view message) {
  try {
    std::string report;
    report.append(kind).append(": ").append(message).append(kLineBreak);
    WriteAll(1, report);
  } catch (...) {  // nowhere left to report it
  }
}

}  // namespace orvantis
