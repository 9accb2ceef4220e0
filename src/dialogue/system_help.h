// SPDX-License-Identifier: MIT
// The parts of orvantis-guid's help that differ between systems: where the
// data-source files are and where the full documentation is.
#pragma once

#include <string>

namespace orvantis {

// The files, in the order they are read, ending without a full stop:
// "$ORVANTIS_DATASOURCES when it is set, else from ..., then ...".
std::string DataSourceFilesHelp();
// Where to read more: the manual page, or the README where there is none.
std::string DocumentationHelp();

}  // namespace orvantis
