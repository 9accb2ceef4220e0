// SPDX-License-Identifier: MIT
// What the program sets up before anything else, and the report of a failure
// that escapes the dialogue.
#pragma once

#include <string_view>

namespace orvantis {

// Fills closed standard descriptors with the null device (opened the other way,
// so that they still fail), so that no file opened later takes their numbers;
// turns SIGPIPE and SIGXFSZ into failed writes; restores SIGCHLD's default.
void PrepareProcess();

// Writes "KIND: MESSAGE" and a line break to standard output, right after
// whatever stands on the line. Its own failure is ignored: there is nowhere
// left to report it.
void ReportEscapedFailure(std::string_view kind, std::string_view message);

}  // namespace orvantis
