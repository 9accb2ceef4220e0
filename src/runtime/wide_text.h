// SPDX-License-Identifier: MIT
// Text for the system's wide-character functions (Windows only). The program's
// own strings hold UTF-8 on Windows (see code_page.h), so that every name the
// system has survives the trip.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);

// The same in another of the system's code pages (CP_ACP for the console's
// and the narrow functions' text).
std::wstring WideTextFrom(std::string_view text, unsigned code_page);
std::string NarrowTextIn(std::wstring_view text, unsigned code_page);

}  // namespace orvantis
