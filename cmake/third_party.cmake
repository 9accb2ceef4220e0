# SPDX-License-Identifier: MIT
# Libraries compiled from their published tarballs: for the Windows build, which
# Debian's packages cannot serve, and on Linux in the development, CI and run
# builds (ORVANTIS_BUNDLED_LIBRARIES): SQLite and libinih linked into the
# executables, to spare each run the mapping and relocation of two shared
# libraries, and pxlib into the Paradox module, to spare a Paradox run the
# twenty libraries that Debian's pxlib loads (GLib, ICU, libxml2 through
# libgsf), which take 98 % of such a run. The
# tarballs come from the folder named by ORVANTIS_THIRD_PARTY_DIR and must have
# the hashes below: the same versions as the Debian packages that the Linux
# build links otherwise.
#
# Sets ORVANTIS_THIRD_PARTY_FOUND; when the folder is absent it stays OFF and
# nothing is defined.

set(ORVANTIS_THIRD_PARTY_DIR "" CACHE PATH
    "Folder with the third-party source tarballs")

set(ORVANTIS_SQLITE_TARBALL sqlite-amalgamation-3400100.tar.xz)
set(ORVANTIS_SQLITE_SHA256 a53f54ebb5f2c6b6fa1f8a698c44d45fb7b5bdb0ec1590cb7f42072772c520ed)
set(ORVANTIS_PXLIB_TARBALL pxlib-0.6.8.tar.xz)
set(ORVANTIS_PXLIB_SHA256 a42fd2700de5a52f04d0b30cf751c3bbb4681082837ab53172e55c3bbedbeef6)
set(ORVANTIS_INIH_TARBALL inih-r55.tar.xz)
set(ORVANTIS_INIH_SHA256 cb8eca7d99ec14ef18e4b73290fe189eb7123b3063d6157818ff47b210d69226)

set(ORVANTIS_THIRD_PARTY_FOUND OFF)
if(NOT ORVANTIS_THIRD_PARTY_DIR OR NOT IS_DIRECTORY "${ORVANTIS_THIRD_PARTY_DIR}")
  if(WIN32)
    message(STATUS "Third-party folder '${ORVANTIS_THIRD_PARTY_DIR}' not found: "
                   "the Windows programs and their tests are skipped")
  else()
    message(STATUS "Third-party folder '${ORVANTIS_THIRD_PARTY_DIR}' not found")
  endif()
  return()
endif()

# Unpacks `tarball` into the build tree once its SHA-256 is checked; sets
# `out_var` to the folder it unpacks to.
function(orvantis_unpack tarball sha256 out_var)
  set(archive "${ORVANTIS_THIRD_PARTY_DIR}/${tarball}")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "${archive} is missing")
  endif()
  file(SHA256 "${archive}" actual)
  if(NOT actual STREQUAL sha256)
    message(FATAL_ERROR "${archive} has SHA-256 ${actual}, expected ${sha256}")
  endif()
  string(REGEX REPLACE "\\.tar\\.xz$" "" stem "${tarball}")
  set(destination "${CMAKE_BINARY_DIR}/third-party")
  set(stamp "${destination}/${stem}.sha256")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" unpacked)
  endif()
  if(NOT unpacked STREQUAL sha256)
    file(REMOVE_RECURSE "${destination}/${stem}")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${destination}")
    file(WRITE "${stamp}" "${sha256}")
  endif()
  set(${out_var} "${destination}/${stem}" PARENT_SCOPE)
endfunction()

orvantis_unpack(${ORVANTIS_SQLITE_TARBALL} ${ORVANTIS_SQLITE_SHA256} sqlite_dir)
orvantis_unpack(${ORVANTIS_INIH_TARBALL} ${ORVANTIS_INIH_SHA256} inih_dir)
set(ORVANTIS_SQLITE_SOURCE_DIR ${sqlite_dir})
set(ORVANTIS_INIH_SOURCE_DIR ${inih_dir})

# Other people's code: compiled as its authors wrote it, without our warnings.
function(orvantis_third_party_target target)
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# SQLite, linked into the programs. The choices are those of Debian's build
# that matter here: serialized threading and no loadable extensions.
add_library(orvantis_sqlite3 STATIC ${sqlite_dir}/sqlite3.c)
target_include_directories(orvantis_sqlite3 SYSTEM PUBLIC ${sqlite_dir})
target_compile_definitions(orvantis_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0)
if(NOT WIN32)
  # On Linux it stands in for Debian's library, so it behaves as that one does:
  # deleted content overwritten, no lookaside memory.
  target_compile_definitions(orvantis_sqlite3 PRIVATE SQLITE_SECURE_DELETE SQLITE_OMIT_LOOKASIDE)
  find_package(Threads REQUIRED)
  target_link_libraries(orvantis_sqlite3 PUBLIC Threads::Threads m)
endif()
orvantis_third_party_target(orvantis_sqlite3)
add_library(SQLite::SQLite3 ALIAS orvantis_sqlite3)

# libinih with the settings of Debian's build (its defaults: 200-character
# lines, inline ';' comments, multi-line values).
add_library(orvantis_inih STATIC ${inih_dir}/ini.c)
target_include_directories(orvantis_inih SYSTEM PUBLIC ${inih_dir})
orvantis_third_party_target(orvantis_inih)

orvantis_unpack(${ORVANTIS_PXLIB_TARBALL} ${ORVANTIS_PXLIB_SHA256} pxlib_dir)
set(ORVANTIS_PXLIB_SOURCE_DIR ${pxlib_dir})

# pxlib: its own build files do not configure under MinGW, so its ten C files
# are compiled with a fixed configuration (no recode, iconv or gsf), on Linux
# too. The engine never asks pxlib to convert text (it sets no target or input
# encoding, and takes records and field names as bytes), so what recode or
# iconv would add is never used.
set(pxlib_generated ${CMAKE_BINARY_DIR}/third-party/pxlib-generated)
set(PX_HAVE_RECODE 0)
set(PX_HAVE_ICONV 0)
set(HAVE_GSF 0)
set(VERSION 0.6.8)
set(PXLIB_MAJOR_VERSION 0)
set(PXLIB_MINOR_VERSION 6)
set(PXLIB_MICRO_VERSION 8)
set(WITH_DEBUG 0)
configure_file(${pxlib_dir}/include/paradox.h.in ${pxlib_generated}/paradox.h @ONLY)
configure_file(${pxlib_dir}/include/paradox-gsf.h.in ${pxlib_generated}/paradox-gsf.h @ONLY)
configure_file(${pxlib_dir}/include/pxversion.h.in ${pxlib_generated}/pxversion.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/pxlib_config.h ${pxlib_generated}/config.h
               COPYONLY)
add_library(orvantis_pxlib STATIC
  ${pxlib_dir}/src/gregor.c
  ${pxlib_dir}/src/paradox.c
  ${pxlib_dir}/src/px_crypt.c
  ${pxlib_dir}/src/px_encode.c
  ${pxlib_dir}/src/px_error.c
  ${pxlib_dir}/src/px_head.c
  ${pxlib_dir}/src/px_io.c
  ${pxlib_dir}/src/px_memory.c
  ${pxlib_dir}/src/px_memprof.c
  ${pxlib_dir}/src/px_misc.c
)
target_include_directories(orvantis_pxlib SYSTEM PUBLIC ${pxlib_generated}
                           PRIVATE ${pxlib_dir}/src ${pxlib_dir}/include)
target_compile_definitions(orvantis_pxlib PRIVATE HAVE_CONFIG_H)
# pxlib takes min() and max() from the C headers, which offer them unless
# NOMINMAX (set for our own Windows code) says otherwise.
target_compile_options(orvantis_pxlib PRIVATE -UNOMINMAX)
orvantis_third_party_target(orvantis_pxlib)

set(ORVANTIS_THIRD_PARTY_FOUND ON)
