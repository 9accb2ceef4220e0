# SPDX-License-Identifier: MIT
# Makes the Windows ZIP with CPack into OUT_DIR and checks that it holds the
# programs, the engine modules, the README and every notice (and LICENSE when
# the source has one): cmake -DBINARY_DIR=... -DSOURCE_DIR=... -DOUT_DIR=...
# -DCPACK=... -DENGINE_MODULES=engine-a,engine-b... -P check_windows_package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CPACK} -G ZIP -B ${OUT_DIR} --config ${BINARY_DIR}/CPackConfig.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
file(GLOB zip ${OUT_DIR}/*.zip)
list(LENGTH zip count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ZIP in ${OUT_DIR}, found: ${zip}")
endif()
execute_process(COMMAND unzip -Z1 ${zip} RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "unzip cannot list ${zip}")
endif()
message(STATUS "${listing}")

string(REPLACE "," ";" engine_modules "${ENGINE_MODULES}")
if(NOT engine_modules)
  message(FATAL_ERROR "no ENGINE_MODULES given: the build's engine modules")
endif()
list(TRANSFORM engine_modules PREPEND bin/)
list(TRANSFORM engine_modules APPEND .dll)
set(wanted bin/orvantis-guid.exe bin/orvantis-datasource.exe ${engine_modules} README.md
           notices/SQLite.txt notices/libinih-LICENSE.txt notices/pxlib-COPYING.txt
           notices/pxlib-SOURCE.txt notices/mingw-w64-winpthreads-COPYING.txt)
if(EXISTS ${SOURCE_DIR}/LICENSE)
  list(APPEND wanted LICENSE)
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(missing)
foreach(name IN LISTS wanted)
  # Every entry sits under the package's top-level folder.
  set(found ${entries})
  list(FILTER found INCLUDE REGEX "^[^/]+/${name}$")
  if(NOT found)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the ZIP lacks: ${missing}")
endif()
