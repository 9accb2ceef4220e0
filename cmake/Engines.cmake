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
# orvantis_add_engine(NAME [LINKED] [SYSTEMS posix|win32...])
#   LINKED   the program links the engine: no module, no package
#   SYSTEMS  the systems that build it; both when not given
#
# A module engine-NAME installs as the component NAME, the Debian package
# orvantis-guid-NAME (described in the folder's engine.cmake, below). From the
# list come, for the systems that build each engine:
#   ORVANTIS_ENGINE_MODULES        the modules (targets engine-NAME), which the
#                                  programs and the tests that run them depend on
#   ORVANTIS_WINDOWS_ENGINE_MODULES  the modules that a Windows build makes, on
#                                  every system: the files the Wine tests expect
#   ORVANTIS_ENGINE_PACKAGES       the names of the engines with a module: the
#                                  packaged components
#   ORVANTIS_ENGINE_MODULE_LINES   the modules as the manual page lists them
#   ORVANTIS_ENGINE_SERVES_NAME, ORVANTIS_PACKAGE_SUMMARY_NAME,
#   ORVANTIS_PACKAGE_DESCRIPTION_NAME  a module's, from its engine.cmake
# and the lists of the block "What the engine's folder says of it" below.
# Include it once orvantis_store_layer and orvantis_program are defined.

set(ORVANTIS_ENGINE_MODULES)
set(ORVANTIS_WINDOWS_ENGINE_MODULES)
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
  cmake_parse_arguments(PARSE_ARGV 1 ENGINE "LINKED" "" "SYSTEMS")
  if(NOT ENGINE_SYSTEMS)
    set(ENGINE_SYSTEMS posix win32)
  endif()
  set(built false)
  if(ORVANTIS_PLATFORM IN_LIST ENGINE_SYSTEMS)
    set(built true)
  endif()
  orvantis_register_engine(${name} "${ENGINE_LINKED}" ${built})
  if(NOT ENGINE_LINKED AND win32 IN_LIST ENGINE_SYSTEMS)
    list(APPEND ORVANTIS_WINDOWS_ENGINE_MODULES engine-${name})
  endif()
  foreach(list ORVANTIS_ENGINE_DECLARATIONS ORVANTIS_ENGINE_ENTRIES ORVANTIS_WINDOWS_ENGINE_MODULES)
    set(${list} "${${list}}" PARENT_SCOPE)
  endforeach()
  if(NOT built)
    return()
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/src/store/${name})
  orvantis_engine_folder_lists(${name} ${ENGINE_LINKED})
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
  set(ORVANTIS_ENGINE_SERVES_${name} "${ENGINE_SERVES}" PARENT_SCOPE)
  set(ORVANTIS_PACKAGE_SUMMARY_${name} "${ENGINE_PACKAGE_SUMMARY}" PARENT_SCOPE)
  set(ORVANTIS_PACKAGE_DESCRIPTION_${name} "${ENGINE_PACKAGE_DESCRIPTION}" PARENT_SCOPE)
  foreach(list ORVANTIS_ENGINE_MODULES ORVANTIS_ENGINE_PACKAGES ORVANTIS_ENGINE_MODULE_LINES)
    set(${list} "${${list}}" PARENT_SCOPE)
  endforeach()
endfunction()

# ---- What the engine's folder says of it ----
# Beside its CMakeLists.txt, the folder src/store/NAME holds what the lists of
# engines say of it, so that no list outside it names the engine:
#   engine.cmake         a module's (required for one): ENGINE_SERVES (what it
#                        reaches, for orvantis-guid(1)), ENGINE_CLIENT_LIBRARY
#                        (the stem of its client library's soname, which the
#                        program itself must never load), ENGINE_CLIENT_PACKAGE
#                        (the Debian package of that library), and its Debian
#                        package's ENGINE_PACKAGE_SUMMARY and
#                        ENGINE_PACKAGE_DESCRIPTION (lines of at most 80
#                        columns; CPack turns an empty line into " .")
#   packages             the Debian packages that it needs, which
#                        scripts/install-packages reads (see there); required
#   man-table-file.scd   an item of the list of table files of a STANDARD data
#                        source, in orvantis-guid(1) and orvantis-datasources.ini(5)
#   man-kind.scd         the section "# KIND DATA SOURCES" of the kind that it
#                        serves, with its settings, in orvantis-datasources.ini(5);
#                        the kinds' names in that page come from these headings
#   man-engine.scd       the item of its kind in the list of kinds of
#                        orvantis-guid(1) (a table file's is man-table-file.scd)
#   man-add.scd          the item of its `add` command in orvantis-datasource(1):
#                        the command lines (joined by ++), then the indented text;
#                        the synopsis and the options come from the command lines
#   example.ini          its data sources in the sample datasources.ini and in
#                        the example of orvantis-datasources.ini(5)
# The file packages is required, engine.cmake of a module; the others are
# optional. The global properties below collect them in the order of the lines
# at the end of this file:
#   ORVANTIS_CLIENT_LIBRARIES  ORVANTIS_CLIENT_PACKAGES (one each per module, in
#     the order of ORVANTIS_ENGINE_PACKAGES)
#   ORVANTIS_MAN_TABLE_FILES  ORVANTIS_MAN_KINDS  ORVANTIS_MAN_KIND_NAMES  ORVANTIS_MAN_ENGINES
#   ORVANTIS_MAN_ADD_COMMANDS  ORVANTIS_MAN_ADD_SYNOPSIS  ORVANTIS_MAN_ADD_OPTIONS
#   ORVANTIS_EXAMPLE_DATA_SOURCES

# The text of the folder's file `file`, or "" when it has none; the build is
# configured again when it changes.
function(orvantis_engine_text folder file result)
  set(text "")
  if(EXISTS ${folder}/${file})
    file(READ ${folder}/${file} text)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${folder}/${file})
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(orvantis_append_text property text)
  get_property(all GLOBAL PROPERTY ${property})
  set_property(GLOBAL PROPERTY ${property} "${all}${text}")
endfunction()

# A macro: engine.cmake sets its variables in orvantis_add_engine's scope.
macro(orvantis_engine_folder_lists name linked)
  set(folder ${PROJECT_SOURCE_DIR}/src/store/${name})
  if(NOT EXISTS ${folder}/packages)
    message(FATAL_ERROR "src/store/${name} has no file packages: without its -dev package "
                        "in scripts/install-packages, a fresh machine cannot configure the build")
  endif()
  if(NOT ${linked})
    if(NOT EXISTS ${folder}/engine.cmake)
      message(FATAL_ERROR "src/store/${name} has no engine.cmake: a module's folder says "
                          "what it serves, its client library and its package")
    endif()
    include(${folder}/engine.cmake)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${folder}/engine.cmake)
    foreach(setting SERVES CLIENT_LIBRARY CLIENT_PACKAGE PACKAGE_SUMMARY PACKAGE_DESCRIPTION)
      if("${ENGINE_${setting}}" STREQUAL "")
        message(FATAL_ERROR "src/store/${name}/engine.cmake sets no ENGINE_${setting}")
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY ORVANTIS_CLIENT_LIBRARIES ${ENGINE_CLIENT_LIBRARY})
    set_property(GLOBAL APPEND PROPERTY ORVANTIS_CLIENT_PACKAGES ${ENGINE_CLIENT_PACKAGE})
  endif()
  orvantis_engine_text(${folder} man-table-file.scd text)
  orvantis_append_text(ORVANTIS_MAN_TABLE_FILES "${text}")
  orvantis_engine_text(${folder} man-kind.scd text)
  orvantis_append_text(ORVANTIS_MAN_KINDS "${text}")
  if(text MATCHES "^# ([A-Z]+) DATA SOURCES\n")
    set_property(GLOBAL APPEND PROPERTY ORVANTIS_MAN_KIND_NAMES ${CMAKE_MATCH_1})
  elseif(NOT text STREQUAL "")
    message(FATAL_ERROR "src/store/${name}/man-kind.scd starts with no \"# KIND DATA SOURCES\"")
  endif()
  orvantis_engine_text(${folder} man-engine.scd text)
  orvantis_append_text(ORVANTIS_MAN_ENGINES "${text}")
  orvantis_engine_text(${folder} man-add.scd text)
  orvantis_append_text(ORVANTIS_MAN_ADD_COMMANDS "${text}")
  orvantis_engine_add_synopsis("${text}")
  orvantis_engine_text(${folder} example.ini text)
  if(NOT text STREQUAL "")
    orvantis_append_text(ORVANTIS_EXAMPLE_DATA_SOURCES "\n${text}")
  endif()
endmacro()

# The synopsis lines and the options of an `add` item: its lines up to the
# first indented one.
function(orvantis_engine_add_synopsis item)
  if(item STREQUAL "")
    return()
  endif()
  string(REGEX MATCH "^[^\t]*" commands "${item}")
  string(REPLACE "++" "" commands "${commands}")
  string(REPLACE "\n" ";" commands "${commands}")
  get_property(options GLOBAL PROPERTY ORVANTIS_MAN_ADD_OPTIONS)
  foreach(command IN LISTS commands)
    if(command STREQUAL "")
      continue()
    endif()
    orvantis_append_text(ORVANTIS_MAN_ADD_SYNOPSIS "*orvantis-datasource* ${command}\n\n")
    string(REGEX MATCHALL "\\*--[a-z-]+\\*( _[A-Z]+_)?" found "${command}")
    foreach(option IN LISTS found)
      string(REPLACE "* _" "*=_" option "${option}")
      if(NOT ", ${option}" IN_LIST options)
        list(APPEND options ", ${option}")
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY ORVANTIS_MAN_ADD_OPTIONS "${options}")
endfunction()

# Servers are reached through libpq on Linux only; on Windows they are ODBC
# data sources.
orvantis_add_engine(sqlite LINKED)
orvantis_add_engine(postgresql SYSTEMS posix)
orvantis_add_engine(paradox)
orvantis_add_engine(odbc)
