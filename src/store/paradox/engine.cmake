# SPDX-License-Identifier: MIT
# What the build's lists of engines say of this one (cmake/Engines.cmake).
set(ENGINE_SERVES "Paradox table files, through pxlib")
# The client library that only the module may load (its soname's stem), and
# the Debian package that has it.
set(ENGINE_CLIENT_LIBRARY libpx)
set(ENGINE_CLIENT_PACKAGE pxlib1)
set(ENGINE_PACKAGE_SUMMARY "Paradox table engine for orvantis-guid")
set(ENGINE_PACKAGE_DESCRIPTION [[
Lets orvantis-guid read its GUID from a legacy Paradox table file scid.db,
and store the first one in an empty table, through pxlib.

The module is linked with pxlib, and so, as distributed, it is under the
GNU General Public License, version 2 or later.]])
