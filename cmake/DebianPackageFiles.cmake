# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) in the Debian package's staging
# folder, after the install and before the package is made: what Debian
# wants of a package's files and `cmake --install` does not do. The manual
# pages are compressed, and the change log goes beside the copyright file,
# compressed.
file(GLOB pages "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/man1/*.1")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
set(doc "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/daxo-eval")
file(COPY_FILE "${CPACK_DAXO_CHANGELOG}" "${doc}/changelog")
execute_process(COMMAND gzip -9n "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${doc}/changelog failed")
endif()
