// Runs of the Windows programs under Wine, from the harness's sandbox: the same
// environment built from scratch, plus the test run's Wine prefix.
#pragma once

#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {

// The folder of the Windows build's programs.
std::string WindowsBinDir();

// True when the Windows build is there to be tested.
bool WindowsBuildPresent();

// `options` (a run of the Linux build) turned into a run of `program`.exe
// under Wine, with the same arguments, streams and environment.
RunOptions UnderWine(RunOptions options, const std::string& program);

// `text` with every LF made CR LF, as the Windows programs write lines.
std::string Crlf(const std::string& text);

}  // namespace orvantis::test
