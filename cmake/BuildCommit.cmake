# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUTPUT, a header with the commit the sources are built from
# (DAXO_BUILD_COMMIT: "7d40a8f1c2ab", "+modified" when the tree differs from
# it, "unknown" outside a git checkout). Run at every build; the header is
# replaced only when its text changes, so nothing is rebuilt otherwise.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildCommit.cmake
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" diff --quiet HEAD --
                  RESULT_VARIABLE modified OUTPUT_QUIET ERROR_QUIET)
  if(modified)
    string(APPEND commit "+modified")
  endif()
endif()
file(WRITE "${OUTPUT}.new" "#define DAXO_BUILD_COMMIT \"${commit}\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
