// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-cli --json against the virtual module: every command, as it goes
// well and as it fails, prints only events of the one schema (the manual
// page's "JSON EVENTS", cli_json_schema.h) and ends with exactly one
// result whose exit status and stop code are the run's. And `send` says
// how a memory command ended, as any other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_json_schema.h"
#include "cli_run.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_table.h"
#include "profile/intel_hex.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

QJsonObject ObjectOf(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

class CliJsonTest : public ::testing::Test {
 protected:
  void Name(const std::string& device, const std::string& com) {
    ::unlink((ports_.Path() + "/" + com).c_str());
    ::symlink(device.c_str(), (ports_.Path() + "/" + com).c_str());
  }
  std::string Temp(const std::string& name) const { return files_.Path() + "/" + name; }

  // Checks every line of a run's standard output against the schema and
  // that it ends with its one result; notes the kinds of event seen.
  void Check(const std::string& args, const CliRun& run, int status, const std::string& stopped) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run.status, status) << run.output;
    const std::vector<std::string> lines = LinesOf(run.output);
    ASSERT_FALSE(lines.empty());
    int results = 0;
    for (const std::string& line : lines) {
      EXPECT_EQ(cli_schema::CheckCliEvent(line), "");
      const std::string event = ObjectOf(line)["event"].toString().toStdString();
      seen_.insert(event);
      results += event == "result";
    }
    EXPECT_EQ(results, 1) << run.output;
    const QJsonObject result = ObjectOf(lines.back());
    ASSERT_EQ(result["event"].toString(), "result") << run.output;
    EXPECT_EQ(result["exitStatus"].toInt(), status);
    EXPECT_EQ(result["stopped"].isNull() ? "" : result["stopped"].toString().toStdString(), stopped)
        << run.output;
    last_ = lines;
  }
  void Run(const std::string& args, int status, const std::string& stopped = "") {
    Check(args, CliStdout(ports_.Path(), args + " --json"), status, stopped);
  }
  // The events of the last run of one kind.
  std::vector<QJsonObject> Events(const std::string& kind) const {
    std::vector<QJsonObject> events;
    for (const std::string& line : last_)
      if (ObjectOf(line)["event"].toString().toStdString() == kind)
        events.push_back(ObjectOf(line));
    return events;
  }

  TempDir ports_, files_;
  std::set<std::string> seen_;
  std::vector<std::string> last_;
};

TEST_F(CliJsonTest, EveryCommandPrintsOnlyEventsOfTheSchemaAndEndsWithOneResult) {
  VirtualModule module;
  Name(module.PortPath(), "COM1");
  CC1000_Calc calc;
  MemoryBytes image;
  for (int a = 0x10; a < 0x14; ++a) image[a] = static_cast<uint8_t>(a);
  std::ofstream(Temp("m.hex")) << WriteIntelHex(image);
  std::ofstream(Temp("p.json")) << R"({"format": "daxo-module-profile", "version": 1,
      "moduleType": "TRS", "commands": ["QX_CMD#C3"], "memory": {"0x1D": "12"}})";

  Run("ports", 0);
  EXPECT_EQ(Events("port").size(), 1u);
  Run("send --port COM1 QX_CMD#T3", 0);
  EXPECT_EQ(Events("reply").size(), 1u);
  Run("read-memory --port COM1 --from 0x10 --to 0x13 -o " + Temp("r.hex"), 0);
  ASSERT_EQ(Events("read").size(), 4u);
  EXPECT_EQ(Events("read")[3]["value"].toString(), "13");
  EXPECT_EQ(Events("result")[0]["bytesRead"].toInt(), 4);
  Run("write-memory --port COM1 --verify --pace-ms 5 " + Temp("m.hex"), 0);
  EXPECT_EQ(Events("verify").size(), 4u);
  EXPECT_EQ(Events("result")[0]["verified"].toInt(), 4);
  Run("save-profile --port COM1 -o " + Temp("saved.json"), 0);
  EXPECT_EQ(Events("saved")[0]["bytes"].toInt(), 256);
  Run("apply --port COM1 --pace-ms 5 " + Temp("p.json"), 0);
  Run("frequency-reset --port COM1 --set lower --pace-ms 5", 0);
  EXPECT_EQ(Events("result")[0]["confirmed"].toInt(), 120);
  Run("calibrate --port COM1", 0);
  Run("custom-baud --port COM1 --pace-ms 5 300", 0);
  Run("group-id --port COM1 --pace-ms 5 --verify 12 34", 0);
  Run("channel-plan --port COM1", 0);  // the table the frequency reset wrote
  EXPECT_EQ(Events("channel").size(), 10u);
  EXPECT_EQ(Events("result")[0]["validChannels"].toInt(), 10);
  EXPECT_EQ(Events("result")[0]["of"].toInt(), 10);
  EXPECT_FALSE(Events("result")[0].contains("bytesRead"));
  EXPECT_EQ(Events("result")[0]["table"], "reset-lower");
  // The production record: a run kept, and history's events over it.
  const std::string record = " --record-to sqlite:" + Temp("line.db");
  Run("write-memory --port COM1 --pace-ms 5 --label A17" + record + " " + Temp("m.hex"), 0);
  Run("history --label A17" + record, 0);
  EXPECT_EQ(Events("record")[0]["label"], "A17");
  Run("history --yield --by station" + record, 0);
  Run("history --label A99" + record, 1);

  // As they fail: a wrong echo, a module that falls silent, one whose
  // answers are no bytes, a transmit-only module, usage, file and port errors.
  ModuleOptions wrong;
  wrong.wrongCharAt = 12;
  wrong.faultOnly = 2;
  VirtualModule mismatching(wrong);
  Name(mismatching.PortPath(), "COM2");
  Run("group-id --port COM2 --pace-ms 5 12 34", 1);
  EXPECT_EQ(Events("result")[0]["notConfirmed"].toArray()[0].toObject()["why"], "mismatch");
  wrong.wrongCharAt = 8;
  wrong.faultOnly = 0;
  mismatching.SetOptions(wrong);
  Run("send --port COM2 QX_CMD#P5", 1, "mismatch");
  ASSERT_EQ(Events("command").size(), 1u);
  EXPECT_EQ(Events("command")[0]["outcome"], "mismatch");
  EXPECT_EQ(Events("command")[0]["mismatchAt"].toInt(), 8);
  // Both at once: every event names its port, each module ends with its own.
  Run("group-id --ports COM1,COM2 --pace-ms 5 12 34", 1, "module-failed");
  ASSERT_EQ(Events("module").size(), 2u);
  for (const QJsonObject& end : Events("module"))
    EXPECT_EQ(end["ok"].toBool(), end["port"] == "COM1") << end["port"].toString().toStdString();
  for (const std::string& line : last_)
    EXPECT_NE(ObjectOf(line).contains("port"), ObjectOf(line)["event"] == "result") << line;
  EXPECT_EQ(Events("result")[0]["modulesOk"].toInt(), 1);

  ModuleOptions silent;
  silent.silentAfter = 2;
  VirtualModule falling(silent);
  Name(falling.PortPath(), "COM3");
  Run("read-memory --port COM3 --from 0x60 --to 0x6F -o " + Temp("s.hex"), 1, "no-answer");
  EXPECT_TRUE(Events("saved")[0]["partial"].toBool());
  EXPECT_EQ(Events("read")[0]["value"], "60");
  EXPECT_EQ(Events("read")[2]["why"], "no-answer");

  ModuleOptions notHex;
  notHex.reply = ModuleOptions::Reply::NotHex;
  VirtualModule garbled(notHex);
  Name(garbled.PortPath(), "COM4");
  Run("read-memory --port COM4 --from 0x10 --to 0x11 -o " + Temp("z.hex"), 1);
  EXPECT_EQ(Events("read")[0]["why"], "wrong-answer");
  EXPECT_EQ(Events("unsaved").size(), 1u);

  ModuleOptions transmitOnly;
  transmitOnly.type = ModuleOptions::Type::TS;
  VirtualModule ts(transmitOnly);
  Name(ts.PortPath(), "COM5");
  Run("send --port COM5 --type TS QX_CMD#C2", 0);
  EXPECT_EQ(Events("command")[0]["outcome"], "sent-blind");

  Run("sned", 2, "usage");
  Run("send --port COM1 --pace 3 QX_CMD#T3", 2, "usage");
  Run("channel-plan --image " + Temp("m.hex"), 2, "file");
  Run("send --port COM9 QX_CMD#T3", 2, "port");
  EXPECT_EQ(Events("error").size(), 1u);

  // An interrupt in the middle of a write, and a line lost in the middle of another.
  ModuleOptions paced;
  paced.baud = 19200;
  VirtualModule slow(paced);
  Name(slow.PortPath(), "COM6");
  MemoryBytes many;
  for (int a = 0x80; a < 0xC0; ++a) many[a] = 0x11;
  std::ofstream(Temp("many.hex")) << WriteIntelHex(many);
  {
    CliProcess cli(ports_.Path(), {"write-memory", "--port", "COM6", "--json", Temp("many.hex")});
    ASSERT_TRUE(slow.WaitForCommands(3, std::chrono::seconds(20)));
    cli.Interrupt(SIGINT);
    CliRun run = cli.Wait();
    // Standard error (the messages for people) is mixed in: only the events count.
    std::string events;
    for (const std::string& line : LinesOf(run.output))
      if (line.rfind("{", 0) == 0) events += line + "\n";
    run.output = events;
    Check("write-memory, interrupted", run, 130, "interrupted");
    EXPECT_EQ(Events("interrupted")[0]["signal"], "SIGINT");
  }
  {
    VirtualModule unplugged;
    Name(unplugged.PortPath(), "COM7");
    CliRun run;
    const std::string args = "write-memory --port COM7 --pace-ms 5 --json " + Temp("many.hex");
    std::thread cli([&] { run = CliStdout(ports_.Path(), args); });
    ASSERT_TRUE(unplugged.WaitForCommands(5, std::chrono::seconds(20)));
    unplugged.HangUp();
    cli.join();
    Check(args + ", line lost", run, 1, "line-lost");
    EXPECT_FALSE(Events("result")[0]["notSent"].toArray().isEmpty());
  }

  std::set<std::string> all;
  for (const auto& [event, fields] : cli_schema::Events()) all.insert(event);
  EXPECT_EQ(seen_, all);
}

// Memory commands typed by hand are commands like any other: send says how
// each ended, and the read's answer is its reply.
TEST_F(CliJsonTest, SendSaysHowAMemoryWriteAndReadEnded) {
  VirtualModule module;
  Name(module.PortPath(), "COM1");
  CliRun run = Cli(ports_.Path(), "send --port COM1 QX_CMD#L41D12");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("QX_CMD#L41D12: confirmed\n", 0), 0u) << run.output;
  EXPECT_EQ(module.Memory(0x1D), 0x12);
  run = Cli(ports_.Path(), "send --port COM1 QX_CMD#L41D?");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("QX_CMD#L41D?: confirmed\n", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("12"), std::string::npos) << run.output;

  ModuleOptions wrong;
  wrong.wrongCharAt = 10;
  VirtualModule mismatching(wrong);
  Name(mismatching.PortPath(), "COM2");
  run = Cli(ports_.Path(), "send --port COM2 QX_CMD#L41D12");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output.rfind("QX_CMD#L41D12: echo mismatch at character 10\n", 0), 0u)
      << run.output;
}

}  // namespace
