# SPDX-License-Identifier: MIT
# What the build's lists of engines say of this one (cmake/Engines.cmake).
set(ENGINE_SERVES "any database with an ODBC driver, through unixODBC")
# The client library that only the module may load (its soname's stem), and
# the Debian package that has it.
set(ENGINE_CLIENT_LIBRARY libodbc)
set(ENGINE_CLIENT_PACKAGE libodbc2)
set(ENGINE_PACKAGE_SUMMARY "ODBC engine for orvantis-guid")
set(ENGINE_PACKAGE_DESCRIPTION [[
Lets orvantis-guid keep its GUID in a table of any database that has an
ODBC driver, through the unixODBC driver manager.]])
