// SPDX-License-Identifier: MIT
#include "runtime/utf8_file_name.h"
#include "runtime/wide_text.h"

namespace orvantis {

std::string Utf8FileName(const std::string& name) { return Utf8Text(WideText(name)); }

}  // namespace orvantis
