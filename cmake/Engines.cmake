# SPDX-License-Identifier: MIT
# The engines, one line each at the end of this file. An engine NAME is the
# folder src/store/NAME, whose list builds the library orvantis_store_NAME and,
# unless the program links the engine in, the module engine-NAME (with
# orvantis_add_module). The kinds of data source that the engines serve are
# the table in src/store/data_source_kinds.h; a new engine is a line in each.
#
# orvantis_add_engine(NAME [LINKED] [TOOL] [SYSTEMS posix|win32...] [SERVES text])
#   LINKED   the program links the engine: no module, no package
#   TOOL     the administrator's tool links the engine's library, whose own
#            code creates the tables
#   SYSTEMS  the systems that build it; both when not given
#   SERVES   what its module reaches, for the manual page
#
# A module engine-NAME installs as the component NAME, the Debian package
# orvantis-guid-NAME (cmake/Packaging.cmake has its description). From the
# list come, for the systems that build each engine:
#   ORVANTIS_ENGINE_MODULES        the modules (targets engine-NAME), which the
#                                  programs and the tests that run them depend on
#   ORVANTIS_ENGINE_PACKAGES       the names of the engines with a module: the
#                                  packaged components
#   ORVANTIS_ENGINE_MODULE_LINES   the modules as the manual page lists them
# Include it once orvantis_program and orvantis_datasource_tool are defined.

set(ORVANTIS_ENGINE_MODULES)
set(ORVANTIS_ENGINE_PACKAGES)
set(ORVANTIS_ENGINE_MODULE_LINES)

function(orvantis_add_engine name)
  cmake_parse_arguments(PARSE_ARGV 1 ENGINE "LINKED;TOOL" "SERVES" "SYSTEMS")
  if(NOT ENGINE_SYSTEMS)
    set(ENGINE_SYSTEMS posix win32)
  endif()
  if(NOT ORVANTIS_PLATFORM IN_LIST ENGINE_SYSTEMS)
    return()
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/src/store/${name})
  if(ENGINE_TOOL)
    target_link_libraries(orvantis_datasource_tool PUBLIC orvantis_store_${name})
  endif()
  if(ENGINE_LINKED)
    target_link_libraries(orvantis_program PUBLIC orvantis_store_${name})
    return()
  endif()
  if(NOT TARGET engine-${name})
    message(FATAL_ERROR "src/store/${name} makes no module engine-${name}: "
                        "an engine that the program does not link is a module")
  endif()
  list(APPEND ORVANTIS_ENGINE_MODULES engine-${name})
  list(APPEND ORVANTIS_ENGINE_PACKAGES ${name})
  string(APPEND ORVANTIS_ENGINE_MODULE_LINES
         "- _engine-${name}.so_: ${ENGINE_SERVES}; in the package\n  *orvantis-guid-${name}*.\n")
  foreach(list ORVANTIS_ENGINE_MODULES ORVANTIS_ENGINE_PACKAGES ORVANTIS_ENGINE_MODULE_LINES)
    set(${list} "${${list}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Servers are reached through libpq on Linux only; on Windows they are ODBC
# data sources.
orvantis_add_engine(sqlite LINKED)
orvantis_add_engine(postgresql TOOL SYSTEMS posix SERVES "PostgreSQL servers, through libpq")
orvantis_add_engine(paradox SERVES "Paradox table files, through pxlib")
orvantis_add_engine(odbc TOOL SERVES "any database with an ODBC driver, through unixODBC")
