# SPDX-License-Identifier: MIT
# What the build's lists of engines say of this one (cmake/Engines.cmake).
set(ENGINE_SERVES "PostgreSQL servers, through libpq")
# The client library that only the module may load (its soname's stem), and
# the Debian package that has it.
set(ENGINE_CLIENT_LIBRARY libpq)
set(ENGINE_CLIENT_PACKAGE libpq5)
set(ENGINE_PACKAGE_SUMMARY "PostgreSQL engine for orvantis-guid")
set(ENGINE_PACKAGE_DESCRIPTION [[
Lets orvantis-guid keep its GUID in a table on a PostgreSQL server, or on
one that speaks its protocol, reached through libpq.]])
