#include "wine_harness.h"

#include <unistd.h>

namespace orvantis::test {

std::string WindowsBinDir() { return ORVANTIS_WINDOWS_BIN_DIR; }

bool WindowsBuildPresent() {
  return access((WindowsBinDir() + "/orvantis-guid.exe").c_str(), X_OK) == 0;
}

RunOptions UnderWine(RunOptions options, const std::string& program) {
  std::vector<std::string> argv = {ORVANTIS_WINE_RUN, ORVANTIS_WINE_STATE,
                                   WindowsBinDir() + "/" + program + ".exe"};
  argv.insert(argv.end(), options.argv.begin() + 1, options.argv.end());
  options.argv = argv;
  return options;
}

std::string Crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

}  // namespace orvantis::test
