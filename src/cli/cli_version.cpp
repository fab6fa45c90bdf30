#include "cli/cli_version.h"

#include "build_commit.h"  // made at every build (cmake/BuildCommit.cmake)

std::string CliVersionText() {
  return std::string("daxo-cli ") + DAXO_VERSION + " (build " + DAXO_BUILD_COMMIT + ")";
}
