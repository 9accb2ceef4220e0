# The Windows programs and their tests under Wine; included from the top-level
# list once the libraries are there.
add_executable(orvantis-guid src/dialogue/main.cc)
target_link_libraries(orvantis-guid PRIVATE orvantis_program)

install(TARGETS orvantis-guid RUNTIME DESTINATION bin)

if(ORVANTIS_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
