// daxo-cli against the virtual module: the ports it lists, what it says when
// there is none, and a wrong command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "virtual_module.h"

namespace {

struct CliRun {
  std::string output;  // standard output and error
  int status = -1;
};

CliRun Cli(const std::string& portDir, const std::string& args) {
  const std::string command =
      "env DAXO_PORT_DIR='" + portDir +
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

TEST(CliTest, PortsListsWhatOpensWithItsDevice) {
  VirtualModule module;
  TempDir ports;
  ::symlink(module.PortPath().c_str(), (ports.Path() + "/COM3").c_str());
  ::symlink("/nonexistent/device", (ports.Path() + "/COM4").c_str());
  char device[PATH_MAX];
  ASSERT_NE(::realpath(module.PortPath().c_str(), device), nullptr);
  const CliRun run = Cli(ports.Path(), "ports");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "COM3 -> " + std::string(device) + "\n");
}

TEST(CliTest, NoPortAndWrongCommandsSayWhatToDo) {
  TempDir empty;
  CliRun run = Cli(empty.Path(), "ports");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("no port opens"), std::string::npos) << run.output;
  for (const char* wrong : {"", "sned", "ports extra"}) {
    run = Cli(empty.Path(), wrong);
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_NE(run.output.find("usage: daxo-cli"), std::string::npos) << run.output;
  }
}

}  // namespace
