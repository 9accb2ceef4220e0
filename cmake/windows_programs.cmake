# SPDX-License-Identifier: MIT
# The Windows programs and their tests under Wine; included from the top-level
# list once the libraries are there.
add_executable(orvantis-guid src/dialogue/main.cc)
target_link_libraries(orvantis-guid PRIVATE orvantis_program)
add_dependencies(orvantis-guid ${ORVANTIS_ENGINE_MODULES})

# The administrator's tool: the same program as on Linux, with the servers
# that ODBC reaches (engine-odbc.dll finds the system's DSNs for it).
add_executable(orvantis-datasource tools/orvantis-datasource.cc)
target_link_libraries(orvantis-datasource PRIVATE orvantis_datasource_tool)
add_dependencies(orvantis-datasource ${ORVANTIS_ENGINE_MODULES})

install(TARGETS orvantis-guid orvantis-datasource RUNTIME DESTINATION bin)
include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_msi.cmake)

if(ORVANTIS_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
  # The package as a user downloads it, made once from this build.
  list(JOIN ORVANTIS_ENGINE_MODULES "," engine_modules)
  add_test(NAME windows_package
           COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DENGINE_MODULES=${engine_modules}
                   -DOUT_DIR=${CMAKE_BINARY_DIR}/package-test -DCPACK=${CMAKE_CPACK_COMMAND}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_windows_package.cmake)
  set_tests_properties(windows_package PROPERTIES TIMEOUT 120 LABELS package)
endif()
