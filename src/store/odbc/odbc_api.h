// SPDX-License-Identifier: MIT
// The ODBC API of the platform's driver manager, and of its installer (the
// DSNs' settings). Windows' headers need the system's base types first.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
// After the API's types.
#include <odbcinst.h>
