# The Windows programs and their tests under Wine; included from the top-level
# list once the libraries are there.
add_executable(orvantis-guid src/dialogue/main.cc)
target_link_libraries(orvantis-guid PRIVATE orvantis_program)
add_dependencies(orvantis-guid engine-paradox)

# The administrator's tool, on directory data sources (servers are ODBC data
# sources on Windows, which the system's own tools set up).
# Its command line is still the fixed-order one of tools/orvantis-datasource-win32.cc
# until the data-source file's replacement has its -win32 twin.
add_executable(orvantis-datasource tools/orvantis-datasource-win32.cc tools/server_sources-win32.cc)
target_link_libraries(orvantis-datasource PRIVATE orvantis_identifier orvantis_store_sqlite)

install(TARGETS orvantis-guid orvantis-datasource RUNTIME DESTINATION bin)
include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)

if(ORVANTIS_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
