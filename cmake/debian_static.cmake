# SPDX-License-Identifier: MIT
# SQLite and libinih linked into the executables from Debian's static
# libraries (libsqlite3.a of libsqlite3-dev, libinih.a of libinih-dev), for the
# builds that link them in (ORVANTIS_BUNDLED_LIBRARIES) where the tarballs of
# third_party.cmake are not there: a clone alone then still builds programs
# that map no shared library for them. Each archive comes from the same build
# as Debian's shared library, with the same options (SQLite's
# sqlite3_compileoption_get lists the same ones for both). libinih's Meson
# build, as Debian runs it (distro_install), passes none of its INI_* options
# to the compiler: the library has ini.h's defaults, which the program is
# compiled with too (INI_MAX_LINE 200, inline ';' comments, multi-line values,
# a byte-order mark allowed, no value-less names), as the tarball's build has.
#
# Needs the pkg-config modules SQLITE3 and INIH. Sets
# ORVANTIS_DEBIAN_STATIC_FOUND and, when found, the targets orvantis_sqlite3
# and orvantis_inih.

set(ORVANTIS_DEBIAN_STATIC_FOUND OFF)
pkg_get_variable(sqlite3_libdir sqlite3 libdir)
pkg_get_variable(inih_libdir inih libdir)
find_library(ORVANTIS_SQLITE3_ARCHIVE NAMES libsqlite3.a HINTS ${sqlite3_libdir})
find_library(ORVANTIS_INIH_ARCHIVE NAMES libinih.a HINTS ${inih_libdir})
if(NOT ORVANTIS_SQLITE3_ARCHIVE OR NOT ORVANTIS_INIH_ARCHIVE)
  message(STATUS "No static SQLite or libinih of Debian (libsqlite3.a, libinih.a)")
  return()
endif()

# Debian compiles libsqlite3.a for executables only (position-independent
# executable code, not -fPIC): it goes into the programs, never into a module.
find_package(Threads REQUIRED)
add_library(orvantis_sqlite3 STATIC IMPORTED)
set_target_properties(orvantis_sqlite3 PROPERTIES
  IMPORTED_LOCATION ${ORVANTIS_SQLITE3_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${SQLITE3_INCLUDE_DIRS}"
  INTERFACE_LINK_LIBRARIES "Threads::Threads;m;${CMAKE_DL_LIBS}")

# libinih.a is built with -fPIC (Meson's default for static libraries): the
# engine modules may link it through the data-source code.
add_library(orvantis_inih STATIC IMPORTED)
set_target_properties(orvantis_inih PROPERTIES
  IMPORTED_LOCATION ${ORVANTIS_INIH_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${INIH_INCLUDE_DIRS}")

message(STATUS "Linking Debian's static SQLite and libinih: ${ORVANTIS_SQLITE3_ARCHIVE}, "
               "${ORVANTIS_INIH_ARCHIVE}")
set(ORVANTIS_DEBIAN_STATIC_FOUND ON)
