// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/program_version.h"

#include "build_commit.h"  // made at every build (cmake/BuildCommit.cmake)

const char* const kLicenceId = "GPL-3.0-or-later";

std::string VersionLine(const std::string& program) {
  // Gives the program, its version, then the commit in parentheses, all in one line.
  return program + " " + DAXO_VERSION + " (build " + DAXO_BUILD_COMMIT + ")";
}

std::string LicenceNotice() {
  // The identifier is inserted, not repeated, so the notice always names the same licence as
  // kLicenceId.
  return std::string("Licence: ") + kLicenceId +
         " (GNU General Public License, version 3 or any later version).\n"
         "This is free software: you may change and share it under that licence.\n"
         "There is NO WARRANTY, to the extent permitted by law.";
}

std::string VersionText(const std::string& program) {
  // Ends with a line break, so the printed text finishes its last line.
  return VersionLine(program) + "\n" + LicenceNotice() + "\n";
}
