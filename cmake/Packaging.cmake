# SPDX-License-Identifier: MIT
# Debian packages, made by CPack from the install tree: `cpack --preset package`
# after building the `package` preset (an install in /usr with the shared C++
# run time). One package per component:
#
#   orvantis-guid             the programs, the terminal module, manual pages
#   orvantis-guid-postgresql  engine-postgresql.so (libpq)
#   orvantis-guid-paradox     engine-paradox.so (pxlib; GPL-2+ as distributed)
#   orvantis-guid-odbc        engine-odbc.so (unixODBC)
#
# An engine module's package is made for each engine of the build's list
# (cmake/Engines.cmake), with its description below.
#
# A module package depends on its client library through dpkg-shlibdeps and on
# the programs of exactly its own version: the programs refuse a module of
# another build.
#
# lintian finds no error in the packages (tests/package_test.cc runs it). Its
# warnings, and why they stay:
# - initial-upload-closes-no-bugs: the changelog closes no ITP bug, as these
#   packages are not uploaded to Debian's archive.
# Informational tags (lintian -I) that stay: binary-has-unneeded-section
# (.comment: CPack strips with plain `strip`), hardening-no-fortify-functions
# (binaries whose calls need no fortified variant), spelling-error-in-binary
# "unknow" (the compiler stores the message "... has the unknown type" in
# pieces, one of which ends there).

set(ORVANTIS_DEB_RELEASE 1)
set(ORVANTIS_DEB_VERSION ${PROJECT_VERSION}-${ORVANTIS_DEB_RELEASE})
set(ORVANTIS_MAINTAINER "The orvantis-guid developers <orvantis-guid@example.org>")
# The changelog entry's date: the release's, not the build's, so that two
# builds of one release make the same package.
set(ORVANTIS_RELEASE_DATE "Thu, 01 Jan 2026 00:00:00 +0000")

find_program(GZIP gzip REQUIRED)

# The files that Debian wants in /usr/share/doc/PACKAGE of every package: its
# copyright and its changelog, compressed with gzip -9n.
function(orvantis_package_docs component package copyright)
  set(dir ${CMAKE_BINARY_DIR}/packaging/${package})
  file(MAKE_DIRECTORY ${dir})
  set(PACKAGE ${package})
  set(DEB_VERSION ${ORVANTIS_DEB_VERSION})
  set(MAINTAINER ${ORVANTIS_MAINTAINER})
  set(DATE ${ORVANTIS_RELEASE_DATE})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${dir}/changelog.Debian @ONLY)
  execute_process(COMMAND ${GZIP} -9nc ${dir}/changelog.Debian
                  OUTPUT_FILE ${dir}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
  # Only in the packages: a plain `cmake --install` leaves them out.
  install(FILES ${dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/${copyright}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# A module package: `component` is the engine's name (engine-NAME.so).
function(orvantis_module_package component summary description)
  string(TOUPPER ${component} upper)
  set(package orvantis-guid-${component})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "orvantis-guid (= ${ORVANTIS_DEB_VERSION})" PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION database PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}\n${ORVANTIS_MODULE_NOTE}"
      PARENT_SCOPE)
  set(copyright copyright)
  if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/debian/copyright-${component})
    set(copyright copyright-${component})
  endif()
  orvantis_package_docs(${component} ${package} ${copyright})
endfunction()

# Descriptions: a synopsis line, then lines of at most 80 columns; CPack
# indents them and turns an empty line into Debian's " .".
set(ORVANTIS_MODULE_NOTE [[

The program loads this module from its own installation only when a data
source needs it, and refuses a module of another build.]])

orvantis_package_docs(programs orvantis-guid copyright)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME orvantis-guid)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "wl-clipboard | xsel | xclip")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION [[show and keep one GUID for an installation
orvantis-guid reads the GUID that identifies an installation from the table
scid.db of the data source Orvantis, storing a fresh one the first time it
finds the table empty. It shows the GUID on the console and offers to copy
it to the clipboard and to save it to a text file.

This package holds the program, the administrator's tool
orvantis-datasource that sets up data sources, and the engine for SQLite
table files. PostgreSQL servers, Paradox table files and databases reached
through ODBC need the packages orvantis-guid-postgresql,
orvantis-guid-paradox and orvantis-guid-odbc.]])

# Each engine module's package: a summary and a description.
set(ORVANTIS_PACKAGE_SUMMARY_postgresql "PostgreSQL engine for orvantis-guid")
set(ORVANTIS_PACKAGE_DESCRIPTION_postgresql [[
Lets orvantis-guid keep its GUID in a table on a PostgreSQL server, or on
one that speaks its protocol, reached through libpq.]])
set(ORVANTIS_PACKAGE_SUMMARY_paradox "Paradox table engine for orvantis-guid")
set(ORVANTIS_PACKAGE_DESCRIPTION_paradox [[
Lets orvantis-guid read its GUID from a legacy Paradox table file scid.db,
and store the first one in an empty table, through pxlib.

The module is linked with pxlib, and so, as distributed, it is under the
GNU General Public License, version 2 or later.]])
set(ORVANTIS_PACKAGE_SUMMARY_odbc "ODBC engine for orvantis-guid")
set(ORVANTIS_PACKAGE_DESCRIPTION_odbc [[
Lets orvantis-guid keep its GUID in a table of any database that has an
ODBC driver, through the unixODBC driver manager.]])

set(ORVANTIS_PACKAGED_COMPONENTS programs)
set(ORVANTIS_SUGGESTED_PACKAGES)
foreach(engine IN LISTS ORVANTIS_ENGINE_PACKAGES)
  if(NOT DEFINED ORVANTIS_PACKAGE_DESCRIPTION_${engine})
    message(FATAL_ERROR "cmake/Packaging.cmake has no description of the package of engine ${engine}")
  endif()
  orvantis_module_package(${engine} "${ORVANTIS_PACKAGE_SUMMARY_${engine}}"
                          "${ORVANTIS_PACKAGE_DESCRIPTION_${engine}}")
  list(APPEND ORVANTIS_PACKAGED_COMPONENTS ${engine})
  list(APPEND ORVANTIS_SUGGESTED_PACKAGES orvantis-guid-${engine})
endforeach()
list(JOIN ORVANTIS_SUGGESTED_PACKAGES ", " CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvantis-guid)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVANTIS_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_COMPONENTS_ALL ${ORVANTIS_PACKAGED_COMPONENTS})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVANTIS_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANTIS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Beside the packages, the id of the sources that they were made of: the
# package tests of another build check that they test the current sources.
set(CPACK_ORVANTIS_SOURCE_ID ${CMAKE_BINARY_DIR}/source-id)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_source_id.cmake)

include(CPack)
