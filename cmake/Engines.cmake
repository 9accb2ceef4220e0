# SPDX-License-Identifier: MIT
# The engines, one line each at the end of this file. An engine NAME is the
# folder src/store/NAME, whose list builds the library orvantis_store_NAME and,
# unless the program links the engine in, the module engine-NAME (with
# orvantis_add_module). Its file NAME_kind.cc says what it serves (the kind of
# data source and the tool's options for it: store/data_source_kinds.h); it is
# compiled into the layer on every system, so that a kind that this build
# lacks is answered with what to use instead. The registration of the engines
# (generated/registered_engines.cc) is made from this list, the module's name
# from the folder's: an engine without its kind or its module does not build.
#
# orvantis_add_engine(NAME [LINKED] [SYSTEMS posix|win32...] [SERVES text])
#   LINKED   the program links the engine: no module, no package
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
# Include it once orvantis_store_layer and orvantis_program are defined.

set(ORVANTIS_ENGINE_MODULES)
set(ORVANTIS_ENGINE_PACKAGES)
set(ORVANTIS_ENGINE_MODULE_LINES)
set(ORVANTIS_ENGINE_DECLARATIONS)
set(ORVANTIS_ENGINE_ENTRIES)

# The engine's line in the registration, on every system.
function(orvantis_register_engine name linked built)
  if(linked)
    set(module nullptr)
  else()
    set(module "\"engine-${name}\"")
  endif()
  target_sources(orvantis_store_layer PRIVATE ${PROJECT_SOURCE_DIR}/src/store/${name}/${name}_kind.cc)
  string(APPEND ORVANTIS_ENGINE_DECLARATIONS
         "namespace ${name} {\nextern const EngineFacts kEngine;\n}\n")
  string(APPEND ORVANTIS_ENGINE_ENTRIES
         "    {\"${name}\", ${module}, \"orvantis-guid-${name}\", &${name}::kEngine, ${built}},\n")
  set(ORVANTIS_ENGINE_DECLARATIONS "${ORVANTIS_ENGINE_DECLARATIONS}" PARENT_SCOPE)
  set(ORVANTIS_ENGINE_ENTRIES "${ORVANTIS_ENGINE_ENTRIES}" PARENT_SCOPE)
endfunction()

# The registration of the engines, once every line below has listed its
# engine (called after this file is included).
function(orvantis_write_engine_registration)
  configure_file(${PROJECT_SOURCE_DIR}/src/store/registered_engines.cc.in
                 ${CMAKE_BINARY_DIR}/generated/registered_engines.cc @ONLY)
  target_sources(orvantis_store_layer PRIVATE ${CMAKE_BINARY_DIR}/generated/registered_engines.cc)
endfunction()

function(orvantis_add_engine name)
  cmake_parse_arguments(PARSE_ARGV 1 ENGINE "LINKED" "SERVES" "SYSTEMS")
  if(NOT ENGINE_SYSTEMS)
    set(ENGINE_SYSTEMS posix win32)
  endif()
  set(built false)
  if(ORVANTIS_PLATFORM IN_LIST ENGINE_SYSTEMS)
    set(built true)
  endif()
  orvantis_register_engine(${name} "${ENGINE_LINKED}" ${built})
  foreach(list ORVANTIS_ENGINE_DECLARATIONS ORVANTIS_ENGINE_ENTRIES)
    set(${list} "${${list}}" PARENT_SCOPE)
  endforeach()
  if(NOT built)
    return()
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/src/store/${name})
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
orvantis_add_engine(postgresql SYSTEMS posix SERVES "PostgreSQL servers, through libpq")
orvantis_add_engine(paradox SERVES "Paradox table files, through pxlib")
orvantis_add_engine(odbc SERVES "any database with an ODBC driver, through unixODBC")
