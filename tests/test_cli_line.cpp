// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-cli on lines that misbehave: one that never falls quiet, an
// interrupt in the middle of a write, bytes left waiting on the line by an
// earlier run, and a slow line with a short write pace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>

#include "cli_run.h"
#include "endless_line.h"
#include "profile/intel_hex.h"
#include "protocol/command_texts.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

class CliLineTest : public ::testing::Test {
 protected:
  void Name(const std::string& device, const std::string& com) {
    ::symlink(device.c_str(), (ports_.Path() + "/" + com).c_str());
  }
  CliRun Run(const std::string& args) { return Cli(ports_.Path(), args); }
  std::string Temp(const std::string& name) const { return files_.Path() + "/" + name; }
  // An image of `count` bytes from `first`, each its address plus one.
  std::string Image(int first, int count) {
    MemoryBytes bytes;
    for (int a = first; a < first + count; ++a) bytes[a] = static_cast<uint8_t>(a + 1);
    const std::string path = Temp("image.hex");
    std::ofstream(path, std::ios::binary) << WriteIntelHex(bytes);
    return path;
  }

  TempDir ports_, files_;
};

const std::string kVersionReply = "reply: DAXO Tavimo virtual module V1.00<0D><0A>\n";

TEST_F(CliLineTest, SendOnALineThatNeverFallsQuietEndsAndSaysWhatCameCutShort) {
  using Pace = EndlessLine::Pace;
  const struct {
    const char* line;
    std::string echo;
    Pace pace;
    int status;
    std::string ended;
    std::string cutAfter;
  } cases[] = {
      {"echoes, then floods", "QX_CMD#T3", Pace::Flood, 0, "QX_CMD#T3: confirmed\n",
       "after 4096 bytes"},
      {"echoes, then passes on radio text with short gaps", "QX_CMD#T3", Pace::Trickle, 0,
       "QX_CMD#T3: confirmed\n", "after 2 s ("},
      {"floods from the start", "", Pace::Flood, 1, "QX_CMD#T3: echo mismatch at character 1\n",
       "after 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EndlessLine line(c.echo, c.pace);
    Name(line.Path(), "COM1");
    const CliRun run = Run("send --port COM1 QX_CMD#T3");
    ::unlink((ports_.Path() + "/COM1").c_str());
    const std::string shown = run.output.substr(0, 300);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.output.rfind(c.ended, 0), 0u) << shown;
    // What came is shown, cut short at a bound that is named.
    std::smatch cut;
    ASSERT_TRUE(std::regex_search(
        run.output, cut,
        std::regex("reply cut short (after [^:]*), the line did not fall quiet: ([a-z0-9 ]+)\\n$")))
        << shown;
    EXPECT_EQ(cut[1].str().rfind(c.cutAfter, 0), 0u) << cut[1];
    EXPECT_LE(cut[2].length(), 4096);
    EXPECT_FALSE(line.Exhausted());  // it ended while the line went on
  }
}

TEST_F(CliLineTest, InterruptStopsAfterTheByteInFlightAndTheNextRunFindsTheModuleReady) {
  ModuleOptions paced;
  paced.baud = 19200;
  VirtualModule module(paced);
  Name(module.PortPath(), "COM1");
  CliProcess cli(ports_.Path(), {"write-memory", "--port", "COM1", Image(0x80, 64)});
  ASSERT_TRUE(module.WaitForCommands(5, std::chrono::seconds(20)));
  cli.Interrupt(SIGINT);
  const CliRun run = cli.Wait();
  EXPECT_EQ(run.status, 130) << run.output;
  EXPECT_NE(run.output.find("interrupted by SIGINT: stopped after the command in flight"),
            std::string::npos)
      << run.output;
  // Every byte was either written whole and confirmed or not sent at all,
  // and the rest is named from where it stopped.
  std::smatch written, stopped;
  ASSERT_TRUE(std::regex_search(run.output, written, std::regex("(\\d+) of 64 bytes confirmed")))
      << run.output;
  ASSERT_TRUE(std::regex_search(run.output, stopped,
                                std::regex("stopped: interrupted; (\\d+) bytes not sent, from "
                                           "0x([0-9A-F]{2})")))
      << run.output;
  const int confirmed = std::stoi(written[1]);
  EXPECT_GE(confirmed, 5);
  EXPECT_EQ(confirmed + std::stoi(stopped[1]), 64);
  EXPECT_EQ(std::stoi(stopped[2], nullptr, 16), 0x80 + confirmed);
  // The module took exactly those, each with its "ACK".
  ASSERT_TRUE(module.WaitForCommands(static_cast<size_t>(confirmed)));
  EXPECT_EQ(module.Commands().size(), static_cast<size_t>(confirmed));
  for (int a = 0x80; a < 0x80 + confirmed; ++a) EXPECT_EQ(module.Memory(a), a + 1) << a;

  // The next run finds the module ready: no leftover is taken for its echo.
  const CliRun next = Run("send --port COM1 QX_CMD#T3");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(next.output, "QX_CMD#T3: confirmed\n" + kVersionReply);
}

TEST_F(CliLineTest, BytesWaitingOnTheLineBeforeTheRunAreNotTakenForTheEcho) {
  VirtualModule module;
  Name(module.PortPath(), "COM1");
  const struct {
    const char* left;
    std::string bytes;
  } cases[] = {
      {"the unfinished echo of an earlier command", "QX_CMD#L48"},
      {"a fast acknowledgement", "\x06"},
      {"a memory answer and noise", std::string("3F\0\xFF", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    module.Inject(c.bytes);
    ASSERT_TRUE(module.WaitUntil([&](const std::string&, const std::string& sent) {
      return sent.size() >= c.bytes.size() &&
             sent.compare(sent.size() - c.bytes.size(), c.bytes.size(), c.bytes) == 0;
    }));
    module.ClearRecords();
    const CliRun run = Run("send --port COM1 QX_CMD#T3");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "QX_CMD#T3: confirmed\n" + kVersionReply);
    EXPECT_EQ(module.Received(), "QX_CMD#T3ACK");
  }
}

// The pace sets when the next byte starts; the wait for its answer keeps
// to what the line needs, so a short pace on a slow line loses nothing.
TEST_F(CliLineTest, AShortPaceOnASlowLineConfirmsEveryByte) {
  const struct {
    int baud;
    std::string command;
    std::string output;
  } cases[] = {
      {2400, "write-memory --pace-ms 5 --baud 2400 ", "8 of 8 bytes confirmed\n"},
      {1200, "write-memory --pace-ms 5 --baud 1200 --verify ",
       "8 of 8 bytes confirmed\n8 of 8 bytes verified\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    ModuleOptions slow;
    slow.baud = c.baud;
    VirtualModule module(slow);
    Name(module.PortPath(), "COM1");
    const CliRun run = Run(c.command + "--port COM1 " + Image(0x20, 8));
    ::unlink((ports_.Path() + "/COM1").c_str());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, c.output);
    ASSERT_TRUE(module.WaitForCommands(8));  // the last "ACK" may still be on its way
    for (int a = 0x20; a < 0x28; ++a) EXPECT_EQ(module.Memory(a), a + 1) << a;
  }
}

}  // namespace
