# SPDX-License-Identifier: MIT
# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS): puts the
# id of the sources that they were made of (cmake/source_id.cmake) beside them,
# where the package tests of another build compare it with their own.
file(COPY_FILE "${CPACK_ORVANTIS_SOURCE_ID}" "${CPACK_PACKAGE_DIRECTORY}/source-id")
