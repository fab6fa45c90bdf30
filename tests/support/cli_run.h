// Runs the installed-style daxo-cli (DAXO_CLI) with a ports folder of the
// test's own, as a production script would, and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct CliRun {
  std::string output;  // standard output and error
  int status = -1;
};

// `shell` runs first in the same shell ("ulimit -f 1;" for a limit the
// program inherits).
inline CliRun Cli(const std::string& portDir, const std::string& args,
                  const std::string& shell = "") {
  const std::string command =
      shell + "env DAXO_PORT_DIR='" + portDir +
      "' DAXO_NO_DEFAULT_PORTS=1 QT_QPA_PLATFORM=offscreen '" DAXO_CLI "' " + args + " 2>&1";
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
