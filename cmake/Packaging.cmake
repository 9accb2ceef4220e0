# SPDX-License-Identifier: MIT
# Debian packages, made by CPack from the install tree: `cpack --preset package`
# after building the `package` preset (an install in /usr with the shared C++
# run time). One package per component:
#
#   orvantis-guid             the programs, the terminal module, manual pages
#   orvantis-guid-NAME        engine-NAME.so, for each engine module of the
#                             build's list (cmake/Engines.cmake), described in
#                             its folder's engine.cmake (pxlib's: GPL-2+ as
#                             distributed)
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
table files. The other engines are modules in packages of their own:]])

set(ORVANTIS_PACKAGED_COMPONENTS programs)
set(ORVANTIS_SUGGESTED_PACKAGES)
foreach(engine IN LISTS ORVANTIS_ENGINE_PACKAGES)
  orvantis_module_package(${engine} "${ORVANTIS_PACKAGE_SUMMARY_${engine}}"
                          "${ORVANTIS_PACKAGE_DESCRIPTION_${engine}}")
  list(APPEND ORVANTIS_PACKAGED_COMPONENTS ${engine})
  list(APPEND ORVANTIS_SUGGESTED_PACKAGES orvantis-guid-${engine})
  # One item a line, which Debian's tools show as it is.
  string(APPEND CPACK_DEBIAN_PROGRAMS_DESCRIPTION
         "\n  orvantis-guid-${engine}: ${ORVANTIS_ENGINE_SERVES_${engine}}")
endforeach()
# Text after the list: CPack takes the indent off a description's last line.
string(APPEND CPACK_DEBIAN_PROGRAMS_DESCRIPTION
       "\n\nA run loads a module only when its data source needs it.")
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
