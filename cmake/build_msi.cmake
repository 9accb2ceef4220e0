# SPDX-License-Identifier: MIT
# Builds the Windows Installer package OUT of version VERSION: installs the
# build BINARY_DIR into STAGE, runs wixl on WXS with the default data source in
# DATA, adds with msibuild what wixl 0.101 cannot express, and checks the result
# with msiinfo export. cmake -DWIXL=... -DMSIBUILD=... -DMSIINFO=... -DWXS=...
# -DVERSION=... -DBINARY_DIR=... -DSTAGE=... -DDATA=... -DOUT=... -P build_msi.cmake
cmake_minimum_required(VERSION 3.25)

# Runs a command in `working_directory` (the current folder when unset).
function(run)
  if(NOT working_directory)
    set(working_directory .)
  endif()
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${working_directory} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
endfunction()

# The rows of `table` in the package, one line each, columns by tabs.
function(table_rows table result)
  execute_process(COMMAND ${MSIINFO} export ${partial} ${table} RESULT_VARIABLE status
                  OUTPUT_VARIABLE rows ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msiinfo export ${table} failed: ${error}")
  endif()
  string(REPLACE "\r\n" "\n" rows "${rows}")
  set(${result} "${rows}" PARENT_SCOPE)
endfunction()

function(expect_row table row)
  table_rows(${table} rows)
  string(FIND "${rows}" "\n${row}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's ${table} table lacks the row \"${row}\":\n${rows}")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE})
run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${STAGE})

get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
set(partial ${OUT}.partial)
file(REMOVE ${partial})
# wixl takes a source file's path relative to the folder it runs in (an
# absolute one fails), and says which attributes it drops: they are set below.
file(RELATIVE_PATH stage_from_out ${out_dir} ${STAGE})
file(RELATIVE_PATH data_from_out ${out_dir} ${DATA})
set(working_directory ${out_dir})
run(${WIXL} --arch x64 -D Version=${VERSION} -D Stage=${stage_from_out} -D Data=${data_from_out}
    -o ${partial} ${WXS})
unset(working_directory)

# The upgrade code, as wixl wrote it into the Upgrade table.
table_rows(Property properties)
string(REGEX MATCH "\nUpgradeCode\t([^\n]+)\n" found "${properties}")
set(upgrade_code ${CMAKE_MATCH_1})
if(NOT upgrade_code)
  message(FATAL_ERROR "no UpgradeCode in the package:\n${properties}")
endif()

# Windows Installer component attributes: 256 is a 64-bit component, 16
# Permanent (an uninstall or an upgrade's removal of the old product leaves it),
# 128 NeverOverwrite (an install, upgrade or repair leaves a file already
# there). The data source needs both: an upgrade removes the old product first.
set(kept_attributes 400)
# `Environment` rows: `=` set on install, `-` removed on uninstall, `*` the
# system's variable; `;[~]` puts the folder before the value already there,
# and only the added part is removed again. (Appended, `[~];...`, its removal
# left the `;` behind under Wine; nothing in the folder shadows a system
# program, and only administrators may write there.)
set(path_entry "DataSourceToolPath\t=-*PATH\t[INSTALLFOLDER];[~]\tDataSourceTool")
string(REPLACE "\t" "', '" path_values "${path_entry}")
# Called directly: the `;` of the PATH entry would split a list passed on.
execute_process(COMMAND ${MSIBUILD} ${partial}
  -q "UPDATE `Component` SET `Attributes` = ${kept_attributes} WHERE `Component` = 'DataSourceFile' OR `Component` = 'TableFile'"
  # wixl refuses the Environment element: the table, its row and its actions.
  -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
  -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('${path_values}')"
  -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
  -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
  # The old product goes before the new one is installed (wixl places it after
  # InstallFiles, where a rebuild of the same version would keep the old files).
  -q "UPDATE `InstallExecuteSequence` SET `Sequence` = 1401 WHERE `Action` = 'RemoveExistingProducts'"
  # The icacls path is set once the folders are known.
  -q "UPDATE `InstallExecuteSequence` SET `Sequence` = 1001 WHERE `Action` = 'FindIcacls'"
  # An installed product of the same version is upgraded too (a rebuild
  # replaces it rather than installing beside it): 1 migrates the features,
  # 512 makes the highest version inclusive. A key column: replaced as a row.
  -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
  -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msibuild failed (${result}):\n${output}")
endif()

# The result, as Windows Installer reads it.
foreach(component DataSourceFile TableFile)
  table_rows(Component components)
  if(NOT components MATCHES "\n${component}\t[^\t]*\tDATAFOLDER\t${kept_attributes}\t")
    message(FATAL_ERROR "${component} is not Permanent and NeverOverwrite:\n${components}")
  endif()
endforeach()
table_rows(Component components)
string(REGEX MATCHALL "\n[^\t\n]+\t[^\t]*\t[^\t]*\t[0-9]+\t" rows "${components}")
foreach(row IN LISTS rows)
  string(REGEX MATCH "\t([0-9]+)\t$" found "${row}")
  math(EXPR is_64_bit "${CMAKE_MATCH_1} & 256")
  if(NOT is_64_bit)
    message(FATAL_ERROR "a component is not 64-bit: ${row}")
  endif()
endforeach()
expect_row(Environment "${path_entry}")
expect_row(InstallExecuteSequence "WriteEnvironmentStrings\t\t5200")
expect_row(InstallExecuteSequence "RemoveEnvironmentStrings\t\t3300")
expect_row(InstallExecuteSequence "RemoveExistingProducts\t\t1401")
expect_row(InstallExecuteSequence "FindIcacls\t\t1001")
expect_row(Upgrade "${upgrade_code}\t\t${VERSION}\t\t513\t\tWIX_UPGRADE_DETECTED")
expect_row(Upgrade "${upgrade_code}\t${VERSION}\t\t\t2\t\tWIX_DOWNGRADE_DETECTED")
expect_row(LaunchCondition
           "NOT WIX_DOWNGRADE_DETECTED\tA newer version of Orvantis GUID is already installed.")
# 3122: an executable named by a property, deferred, not impersonated, its
# exit code checked.
expect_row(CustomAction "GrantUsersDataFolder\t3122\tICACLS\t\"[DATAFOLDER].\" /grant *S-1-5-32-545:(OI)(CI)M\t")
expect_row(CustomAction "KeepDataSourceFileRights\t3122\tICACLS\t\"[DATAFOLDER]datasources.ini\" /inheritance:d\t")
# A shortcut to the file itself (not advertised: the target is no feature).
table_rows(Shortcut shortcuts)
if(NOT shortcuts MATCHES "\nGuidShortcut\tProgramMenuFolder\t[^\t]*\tStartMenuShortcut\t\\[#OrvantisGuidExe\\]\t")
  message(FATAL_ERROR "the Start-menu shortcut is not one to orvantis-guid.exe:\n${shortcuts}")
endif()
file(RENAME ${partial} ${OUT})
