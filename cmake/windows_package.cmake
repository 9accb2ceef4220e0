# SPDX-License-Identifier: MIT
# The Windows package: a ZIP of the programs, the Paradox module and the
# notices of what is linked into them (cpack -G ZIP in the windows build).
set(notices ${CMAKE_BINARY_DIR}/notices)
file(WRITE ${notices}/SQLite.txt
     "SQLite ${ORVANTIS_SQLITE_TARBALL}, linked into both programs, is in the public domain:\n"
     "https://www.sqlite.org/copyright.html\n")
file(WRITE ${notices}/pxlib-SOURCE.txt
     "engine-paradox.dll holds pxlib 0.6.8 (GNU General Public License, version 2 or later;\n"
     "the licence text is pxlib-COPYING.txt). Its source is the tag R-0-6-8 of\n"
     "https://github.com/steinm/pxlib, the same as Debian's source package pxlib 0.6.8,\n"
     "built with the configuration header cmake/pxlib_config.h of this program's source.\n")
install(FILES ${ORVANTIS_INIH_SOURCE_DIR}/LICENSE.txt DESTINATION notices RENAME libinih-LICENSE.txt)
install(FILES ${ORVANTIS_PXLIB_SOURCE_DIR}/COPYING DESTINATION notices RENAME pxlib-COPYING.txt)
install(FILES ${notices}/SQLite.txt ${notices}/pxlib-SOURCE.txt DESTINATION notices)
# MinGW-w64's run time, winpthreads among it, is linked statically.
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION notices
        RENAME mingw-w64-winpthreads-COPYING.txt)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvantis-guid)
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
