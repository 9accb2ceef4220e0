# SPDX-License-Identifier: MIT
# The Windows Installer package (target `msi`, in the default build): wixl
# builds it from packaging/windows/orvantis-guid.wxs.in and cmake/build_msi.cmake
# adds what wixl cannot express. The default data source's empty table file is
# made here on Linux by the Linux `orvantis-datasource create-table`, so that it
# is the table the tool makes everywhere else.
include(ExternalProject)

find_program(ORVANTIS_WIXL wixl REQUIRED)
find_program(ORVANTIS_MSIBUILD msibuild REQUIRED)
find_program(ORVANTIS_MSIINFO msiinfo REQUIRED)

set(ORVANTIS_HOST_DATASOURCE_TOOL "" CACHE FILEPATH
    "A Linux orvantis-datasource of this source that makes the installer's table file; empty: built here")
if(ORVANTIS_HOST_DATASOURCE_TOOL)
  set(host_tool ${ORVANTIS_HOST_DATASOURCE_TOOL})
  set(host_tool_target)
else()
  # The tool alone, built for this machine from the same source.
  set(host_dir ${CMAKE_BINARY_DIR}/host-tool)
  set(host_tool ${host_dir}/bin/orvantis-datasource)
  set(launchers)
  foreach(language C CXX)
    if(CMAKE_${language}_COMPILER_LAUNCHER)
      list(APPEND launchers -DCMAKE_${language}_COMPILER_LAUNCHER=${CMAKE_${language}_COMPILER_LAUNCHER})
    endif()
  endforeach()
  ExternalProject_Add(orvantis_host_datasource_tool
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DORVANTIS_TESTS=OFF -DORVANTIS_MAN_PAGES=OFF ${launchers}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target orvantis-datasource
    BUILD_BYPRODUCTS ${host_tool}
    INSTALL_COMMAND ""
    # Rebuilt when a source changes, as the rest of the build is.
    BUILD_ALWAYS ON)
  set(host_tool_target orvantis_host_datasource_tool)
endif()

# The default data source: its file, and the empty table that the tool makes
# beside it (`path = .`).
set(msi_data ${CMAKE_BINARY_DIR}/msi-data)
set(msi_data_source_file ${PROJECT_SOURCE_DIR}/packaging/windows/datasources.ini)
add_custom_command(OUTPUT ${msi_data}/scid.db ${msi_data}/datasources.ini
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_data}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${msi_data}
  COMMAND ${CMAKE_COMMAND} -E copy ${msi_data_source_file} ${msi_data}/datasources.ini
  COMMAND ${CMAKE_COMMAND} -E env ORVANTIS_DATASOURCES=${msi_data}/datasources.ini
          ${host_tool} create-table Orvantis
  DEPENDS ${msi_data_source_file} ${host_tool} ${host_tool_target}
  COMMENT "Making the installer's empty table file"
  VERBATIM)

# The programs' install tree, as the ZIP holds it.
set(msi_stage ${CMAKE_BINARY_DIR}/msi-stage)
set(ORVANTIS_MSI_DIR ${CMAKE_BINARY_DIR}/msi)
set(ORVANTIS_MSI ${ORVANTIS_MSI_DIR}/orvantis-guid-${PROJECT_VERSION}-x64.msi)
# The package's source, with a file for each engine module of the build; the
# first is the component's key.
set(ORVANTIS_MSI_ENGINE_FILES)
set(key_path " KeyPath=\"yes\"")
foreach(module IN LISTS ORVANTIS_ENGINE_MODULES)
  string(REGEX REPLACE "^engine-(.)(.*)$" "\\1" first ${module})
  string(REGEX REPLACE "^engine-(.)(.*)$" "\\2" rest ${module})
  string(TOUPPER ${first} first)
  string(APPEND ORVANTIS_MSI_ENGINE_FILES "            <File Id=\"Engine${first}${rest}Dll\" "
         "Source=\"$(var.Stage)/bin/${module}.dll\"${key_path} />\n")
  set(key_path "")
endforeach()
set(msi_wxs ${CMAKE_BINARY_DIR}/orvantis-guid.wxs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/orvantis-guid.wxs.in ${msi_wxs} @ONLY)
set(msi_script ${PROJECT_SOURCE_DIR}/cmake/build_msi.cmake)

# `cmake -P build_msi.cmake` arguments for a package of `version` into `out`.
function(orvantis_msi_command out version result)
  set(${result}
      ${CMAKE_COMMAND} -DWIXL=${ORVANTIS_WIXL} -DMSIBUILD=${ORVANTIS_MSIBUILD}
      -DMSIINFO=${ORVANTIS_MSIINFO} -DWXS=${msi_wxs} -DVERSION=${version}
      -DBINARY_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${msi_stage} -DDATA=${msi_data} -DOUT=${out}
      -P ${msi_script}
      PARENT_SCOPE)
endfunction()

set(msi_depends ${msi_wxs} ${msi_script} ${msi_data}/scid.db ${msi_data}/datasources.ini
    orvantis-guid orvantis-datasource ${ORVANTIS_ENGINE_MODULES} ${PROJECT_SOURCE_DIR}/README.md)
orvantis_msi_command(${ORVANTIS_MSI} ${PROJECT_VERSION} msi_command)
add_custom_command(OUTPUT ${ORVANTIS_MSI}
  COMMAND ${msi_command}
  DEPENDS ${msi_depends}
  COMMENT "Building the Windows Installer package ${ORVANTIS_MSI}"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${ORVANTIS_MSI})

if(ORVANTIS_TESTS)
  # For the upgrade tests under Wine: the same package with a higher version,
  # and a rebuild of this version (a new product code, as every build has).
  # Built from the same .wxs; never shipped.
  set(test_dir ${CMAKE_BINARY_DIR}/msi-test)
  math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
  set(higher_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
  set(higher ${test_dir}/orvantis-guid-higher-x64.msi)
  set(rebuild ${test_dir}/orvantis-guid-rebuild-x64.msi)
  orvantis_msi_command(${higher} ${higher_version} higher_command)
  orvantis_msi_command(${rebuild} ${PROJECT_VERSION} rebuild_command)
  add_custom_command(OUTPUT ${higher} ${rebuild}
    COMMAND ${higher_command}
    COMMAND ${rebuild_command}
    DEPENDS ${msi_depends} ${ORVANTIS_MSI}
    COMMENT "Building the installer packages of the upgrade tests"
    VERBATIM)
  add_custom_target(msi_test_packages ALL DEPENDS ${higher} ${rebuild})
endif()
