# SPDX-License-Identifier: MIT
# The native Windows build (MinGW-w64, see mingw-w64-x86_64-posix.cmake): the
# libraries from their source tarballs, everything linked statically so that
# no MinGW DLL has to sit beside the programs.
include(${CMAKE_CURRENT_LIST_DIR}/third_party.cmake)
if(NOT ORVANTIS_THIRD_PARTY_FOUND)
  # Said once more where it is seen: in the test run's summary.
  enable_testing()
  add_test(NAME windows_build_skipped
           COMMAND sh -c "echo 'No third-party folder (ORVANTIS_THIRD_PARTY_DIR): the Windows programs were not built'; exit 77")
  set_tests_properties(windows_build_skipped PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 10 LABELS wine)
  return()
endif()

set(ORVANTIS_SQLITE3_LIBRARY orvantis_sqlite3)
set(ORVANTIS_INIH_LIBRARY orvantis_inih)
set(ORVANTIS_PXLIB_LIBRARY orvantis_pxlib)

# Windows 7 and later; the wide-character API throughout.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
add_link_options(-static)
