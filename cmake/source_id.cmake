# SPDX-License-Identifier: MIT
# Which sources a build is of. The Linux tests run what other builds made: the
# Windows programs of build/windows and the Debian packages of build/package.
# Neither is rebuilt by the build that tests them, so a forgotten rebuild would
# test the programs of older sources and pass or fail for reasons that are no
# longer there. Each build therefore records, as its last step, an id of the
# sources it was made of (the file `source-id` in its build folder; cpack puts
# a copy beside the packages), and the tests compare it with their own build's.
#
# The id is a SHA-256 over the path and the content of every file that git
# tracks or would track (not ignored: a new file not added yet), or of every
# file but the build folders' where there is no git, as they are on disk: an
# edit that is not committed yet counts too, and so does a file not yet added.
#
# Included from the top-level CMakeLists.txt, it adds the target that records
# the id. As a script:
#   cmake -DSOURCE_DIR=... -DOUTPUT=FILE -P source_id.cmake
#       writes the id of the sources in SOURCE_DIR to FILE (unless FILE holds
#       it already);
#   cmake -DSOURCE_DIR=... -DEXPECTED=FILE -DBUILD=FOLDER -DPRODUCT=PATTERN
#         -DWHAT=TEXT -DREBUILD=TEXT -P source_id.cmake
#       a test's check: passes when the id in FOLDER/source-id is the one in
#       EXPECTED (the id of the sources now where EXPECTED is missing), fails
#       when it differs or is missing, and says "its tests are skipped" (the
#       test's SKIP_REGULAR_EXPRESSION) when no file matches PATTERN: there is
#       no such build at all.

cmake_policy(VERSION 3.25)

# The id of the sources in `source_dir`, into `out_var`.
function(orvantis_source_id source_dir out_var)
  find_package(Git QUIET)
  set(files "")
  if(GIT_FOUND AND EXISTS "${source_dir}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -c core.quotePath=false ls-files --cached
                            --others --exclude-standard
                    WORKING_DIRECTORY "${source_dir}" OUTPUT_VARIABLE listed
                    RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" files "${listed}")
    endif()
  endif()
  if(files STREQUAL "")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source_dir}" "${source_dir}/*")
    list(FILTER files EXCLUDE REGEX "^(build|build-[^/]*|\\.git)/")
  endif()
  list(SORT files)
  set(summary "")
  foreach(path IN LISTS files)
    if(path STREQUAL "")
      continue()
    endif()
    set(hash "gone")
    if(EXISTS "${source_dir}/${path}" AND NOT IS_DIRECTORY "${source_dir}/${path}")
      file(SHA256 "${source_dir}/${path}" hash)
    endif()
    string(APPEND summary "${path} ${hash}\n")
  endforeach()
  string(SHA256 id "${summary}")
  set(${out_var} ${id} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED OUTPUT)
    orvantis_source_id("${SOURCE_DIR}" id)
    set(recorded "")
    if(EXISTS "${OUTPUT}")
      file(READ "${OUTPUT}" recorded)
    endif()
    if(NOT recorded STREQUAL "${id}\n")
      file(WRITE "${OUTPUT}" "${id}\n")
    endif()
    return()
  endif()

  file(GLOB products "${PRODUCT}")
  if(NOT products)
    message("No ${WHAT} (${PRODUCT}): its tests are skipped")
    return()
  endif()
  if(EXISTS "${EXPECTED}")
    file(STRINGS "${EXPECTED}" expected LIMIT_COUNT 1)
  else()
    orvantis_source_id("${SOURCE_DIR}" expected)
  endif()
  set(found "")
  if(EXISTS "${BUILD}/source-id")
    file(STRINGS "${BUILD}/source-id" found LIMIT_COUNT 1)
  endif()
  if(found STREQUAL "")
    message(FATAL_ERROR "${BUILD} (${WHAT}) does not say which sources it was built from: it "
                        "comes from a build older than this check. Rebuild it: ${REBUILD}")
  endif()
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${BUILD} (${WHAT}) was built from other sources than this build (an "
                        "older commit, or files changed since): its tests would test old "
                        "programs. Rebuild it: ${REBUILD}")
  endif()
  message("${BUILD} (${WHAT}) was built from the same sources as this build")
  return()
endif()

# The target that records this build's id, run after every other target of the
# build: a build that stopped on an error keeps the id of its last whole build.
function(orvantis_record_source_id)
  set(targets "")
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(excluded DIRECTORY ${folder} PROPERTY EXCLUDE_FROM_ALL)
    if(excluded)
      continue()
    endif()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(folder_targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS folder_targets)
      get_target_property(type ${target} TYPE)
      get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded)
        list(APPEND targets ${target})
      endif()
    endforeach()
  endwhile()
  add_custom_target(orvantis_source_id ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${CMAKE_BINARY_DIR}/source-id -P ${PROJECT_SOURCE_DIR}/cmake/source_id.cmake
    COMMENT "Recording which sources this build is of" VERBATIM)
  if(targets)
    add_dependencies(orvantis_source_id ${targets})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvantis_record_source_id)
