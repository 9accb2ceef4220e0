// SPDX-License-Identifier: MIT
// The commands of orvantis-datasource. Each returns the exit code; a failure is
// an Exception (exit code 1) or a UsageError (exit code 2).
#pragma once

#include "tools/command_line.h"

namespace orvantis::tool {

// `add`'s flag that lets it replace a definition that differs.
inline constexpr const char* kReplaceOption = "replace";

int List(const CommandLine& line);
int Show(const CommandLine& line);
int Add(const CommandLine& line);
int Remove(const CommandLine& line);
int CreateTable(const CommandLine& line);
int Check(const CommandLine& line);

// list, show and check: the answer as one JSON document.
inline constexpr const char* kJsonOption = "json";

int Set(const CommandLine& line);
int Unset(const CommandLine& line);

}  // namespace orvantis::tool
