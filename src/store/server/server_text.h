// SPDX-License-Identifier: MIT
// The servers' texts as the program shows them: the dialogue writes every
// message on a line of its own and ends it with its own full stop.
#pragma once

#include <string>

namespace orvantis {

// `text` without the line breaks (LF, CR) that it ends with.
std::string WithoutTrailingLineBreaks(std::string text);

// `text` without the full stops that it ends with.
std::string WithoutFullStops(std::string text);

// "scid.db" names the table scid on a server, which has no file types: the
// stem of the GUID table's name (store/guid_table.h).
std::string ServerTableName(const std::string& table_name);

}  // namespace orvantis
