// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-cli against the virtual module: the ports it lists, commands, memory
// images and profiles end to end, the faults a production line meets, and
// what it says to a wrong command or file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "cli_run.h"
#include "file_text.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_table.h"
#include "profile/intel_hex.h"
#include "profile/module_profile.h"
#include "protocol/command_texts.h"
#include "serial/serial_device.h"
#include "special_files.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

// A port another program holds is listed, marked busy; a name that leads
// nowhere is left out.
TEST(CliTest, PortsListsWhatOpensWithItsDeviceAndMarksTheBusyOnes) {
  VirtualModule module, held;
  TempDir ports;
  ::symlink(module.PortPath().c_str(), (ports.Path() + "/COM3").c_str());
  ::symlink("/nonexistent/device", (ports.Path() + "/COM4").c_str());
  ::symlink(held.PortPath().c_str(), (ports.Path() + "/COM5").c_str());
  const auto holder = SerialDevice::Open(held.PortPath());
  ASSERT_NE(holder, nullptr);
  char device[PATH_MAX], heldDevice[PATH_MAX];
  ASSERT_NE(::realpath(module.PortPath().c_str(), device), nullptr);
  ASSERT_NE(::realpath(held.PortPath().c_str(), heldDevice), nullptr);
  CliRun run = Cli(ports.Path(), "ports");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "COM3 -> " + std::string(device) + "\nCOM5 -> " + heldDevice +
                            " (busy: another program holds it)\n");

  ::unlink((ports.Path() + "/COM3").c_str());
  run = Cli(ports.Path(), "ports");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("no port opens: every one listed is held by another program"),
            std::string::npos)
      << run.output;
}

TEST(CliTest, NoPortAndWrongCommandsSayWhatToDo) {
  TempDir empty;
  CliRun run = Cli(empty.Path(), "ports");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("no port opens"), std::string::npos) << run.output;
  for (const char* wrong : {"", "sned", "ports extra"}) {
    run = Cli(empty.Path(), wrong);
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_NE(run.output.find("; see: daxo-cli "), std::string::npos) << run.output;
  }
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Hex2(int value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// A virtual module (or two) named in a ports folder of their own.
class CliModuleTest : public ::testing::Test {
 protected:
  void Name(VirtualModule& module, const std::string& com) {
    ::symlink(module.PortPath().c_str(), (ports_.Path() + "/" + com).c_str());
  }
  CliRun Run(const std::string& args) { return Cli(ports_.Path(), args); }
  std::string Temp(const std::string& name) const { return files_.Path() + "/" + name; }

  TempDir ports_, files_;
};

TEST_F(CliModuleTest, ProfileSavedFromOneModuleMakesAnotherAlike) {
  VirtualModule first, second;
  for (int a = 0; a < 256; ++a) {
    first.SetMemory(a, static_cast<uint8_t>(a ^ 0x5A));
    second.SetMemory(a, 0xFF);
  }
  Name(first, "COM1");
  Name(second, "COM2");
  CliRun run = Run("save-profile --port COM1 -o " + Temp("p.json"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "256 bytes saved to " + Temp("p.json") + "\n");
  // Read paced by completion: each address asked once, in order.
  std::string reads;
  for (int a = 0; a < 256; ++a) reads += commands::MemoryRead(a) + "ACK";
  ASSERT_TRUE(first.WaitForCommands(256));  // the last "ACK" may still be on the line
  EXPECT_EQ(first.Received(), reads);

  run = Run("apply --port COM2 --pace-ms 5 " + Temp("p.json"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "256 of 256 bytes confirmed\n256 of 256 bytes verified\n");
  for (int a = 0; a < 256; ++a) ASSERT_EQ(second.Memory(a), first.Memory(a)) << a;
}

TEST_F(CliModuleTest, ProfileSendsItsCommandsInOrderThenWritesThenReadsBack) {
  VirtualModule module;
  Name(module, "COM1");
  WriteFile(Temp("p.json"), R"({"format": "daxo-module-profile", "version": 1,
      "moduleType": "TRS", "commands": ["QX_CMD#C3", "QX_CMD#P5"],
      "memory": {"0x1E": "34", "0x1D": "12", "0x40": "AB"}})");
  const CliRun run = Run("apply --port COM1 --pace-ms 5 " + Temp("p.json"));
  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(module.WaitForCommands(2 + 3 + 3));
  EXPECT_EQ(module.Received(),
            "QX_CMD#C3ACKQX_CMD#P5ACK"
            "QX_CMD#L41D12ACKQX_CMD#L41E34ACKQX_CMD#L440ABACK"
            "QX_CMD#L41D?ACKQX_CMD#L41E?ACKQX_CMD#L440?ACK");
  EXPECT_EQ(run.output,
            "QX_CMD#C3: confirmed\nQX_CMD#P5: confirmed\n"
            "3 of 3 bytes confirmed\n3 of 3 bytes verified\n");
}

// The same bytes as the window's "SET" with the lower set, whose table the
// window test checks against the module; here against the module's memory.
TEST_F(CliModuleTest, FrequencyResetWritesTheResetTableWithEchoCheck) {
  VirtualModule module;
  Name(module, "COM1");
  const CliRun run = Run("frequency-reset --port COM1 --set lower --pace-ms 5");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "120 of 120 bytes confirmed\n");
  std::string expected;
  ASSERT_TRUE(module.WaitForCommands(120));
  for (int a = 0x58; a < 0x58 + 120; ++a)
    expected += commands::MemoryWrite(a, Hex2(module.Memory(a))) + "ACK";
  EXPECT_EQ(module.Received(), expected);
  // Channel 0 of the lower set: transmit entry 43 93 1F 50, receive 4A 60 01 58.
  const int at[] = {0x58, 0x59, 0x5A, 0x5B, 0x80, 0x81, 0x82, 0x83};
  const int value[] = {0x43, 0x93, 0x1F, 0x50, 0x4A, 0x60, 0x01, 0x58};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(module.Memory(at[i]), value[i]) << at[i];
}

TEST_F(CliModuleTest, CommandsAndMemorySettingsAsTheButtonsSendThem) {
  VirtualModule module;
  Name(module, "COM1");
  const struct {
    std::string args;
    std::string wire;
    std::string output;
  } cases[] = {
      {"send --port COM1 QX_CMD#T3", "QX_CMD#T3ACK",
       "QX_CMD#T3: confirmed\nreply: DAXO Tavimo virtual module V1.00<0D><0A>\n"},
      {"calibrate --port COM1", "QX_CMD#C7ACK", "QX_CMD#C7: confirmed\n"},
      {"group-id --port COM1 --pace-ms 5 12 34", "QX_CMD#L41D12ACKQX_CMD#L41E34ACK",
       "2 of 2 bytes confirmed\n"},
      {"custom-baud --port COM1 --pace-ms 5 300",
       "QX_CMD#L45182ACKQX_CMD#L45206ACKQX_CMD#L4538FACKQX_CMD#L4543AACK",
       "4 of 4 bytes confirmed\n"},
  };
  for (const auto& c : cases) {
    module.ClearRecords();
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 0) << c.args << "\n" << run.output;
    EXPECT_EQ(run.output, c.output) << c.args;
    EXPECT_TRUE(module.WaitUntil([&](const std::string& received, const std::string&) {
      return received == c.wire;
    })) << c.args
        << ": " << module.Received();
  }
  // A text that is no module command is refused, and with --raw sent, its
  // echo not taken for a confirmation.
  module.ClearRecords();
  CliRun raw = Run("send --port COM1 QX_CMD#Z9");
  EXPECT_EQ(raw.status, 2) << raw.output;
  EXPECT_NE(raw.output.find("\"QX_CMD#Z9\" is not a module command"), std::string::npos)
      << raw.output;
  EXPECT_EQ(module.Received(), "");
  raw = Run("send --port COM1 --raw QX_CMD#Z9");
  EXPECT_EQ(raw.status, 0) << raw.output;
  EXPECT_EQ(raw.output.rfind("QX_CMD#Z9: echoed with ACK; it is not a module command, so that "
                             "says only that the module heard it\n",
                             0),
            0u)
      << raw.output;
  // A transmit-only module: the command, then "ACK" 60 ms later without listening.
  ModuleOptions transmitOnly;
  transmitOnly.type = ModuleOptions::Type::TS;
  VirtualModule ts(transmitOnly);
  Name(ts, "COM2");
  const CliRun run = Run("send --port COM2 --type TS QX_CMD#C2");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "QX_CMD#C2: sent (a transmit-only module does not echo)\n");
  EXPECT_TRUE(ts.WaitUntil([](const std::string& received, const std::string&) {
    return received == "QX_CMD#C2ACK";
  })) << ts.Received();
  // Its memory gets the blind write, one byte each 150 ms, which says what
  // it could not know. 40 bytes take longer than any one wait of a command.
  ts.ClearRecords();
  MemoryBytes forty;
  std::string expected;
  for (int a = 0x80; a < 0x80 + 40; ++a) {
    forty[a] = static_cast<uint8_t>(a);
    expected += commands::MemoryWrite(a, Hex2(a)) + "ACK";
  }
  std::ofstream(Temp("forty.hex")) << WriteIntelHex(forty);
  const CliRun blind = Run("write-memory --port COM2 --type TS " + Temp("forty.hex"));
  EXPECT_EQ(blind.status, 0) << blind.output;
  EXPECT_EQ(blind.output, "40 of 40 bytes sent (a transmit-only module cannot confirm them)\n");
  // The last byte's "ACK" left before the end (the module may still be taking it in).
  EXPECT_TRUE(ts.WaitUntil([&](const std::string& received, const std::string&) {
    return received == expected;
  })) << ts.Received();
}

TEST_F(CliModuleTest, ReadMemoryWritesTheRangeAsIntelHex) {
  VirtualModule module;
  for (int a = 0x10; a < 0x20; ++a) module.SetMemory(a, static_cast<uint8_t>(a));
  Name(module, "COM1");
  const CliRun run = Run("read-memory --port COM1 --from 0x10 --to 0x1F -o " + Temp("m.hex"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(FileText(Temp("m.hex")),
            ":10001000101112131415161718191A1B1C1D1E1F68\r\n:00000001FF\r\n");
  // And back: the image written to a module of other bytes.
  for (int a = 0x10; a < 0x20; ++a) module.SetMemory(a, 0);
  const CliRun write = Run("write-memory --port COM1 --verify --pace-ms 5 " + Temp("m.hex"));
  EXPECT_EQ(write.status, 0) << write.output;
  EXPECT_EQ(write.output, "16 of 16 bytes confirmed\n16 of 16 bytes verified\n");
  for (int a = 0x10; a < 0x20; ++a) EXPECT_EQ(module.Memory(a), a);
}

TEST_F(CliModuleTest, JsonGivesOneObjectPerEventEndingWithTheResult) {
  VirtualModule module;
  Name(module, "COM1");
  const CliRun run = Run("group-id --port COM1 --pace-ms 5 --verify --json 12 34");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<QJsonObject> events;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
    ASSERT_TRUE(document.isObject()) << line;
    events.push_back(document.object());
  }
  ASSERT_FALSE(events.empty());
  std::string kinds;
  for (const QJsonObject& event : events) kinds += event["event"].toString().toStdString() + " ";
  // The read-back's values come as "verify" events.
  EXPECT_EQ(kinds, "command write command write command command verify verify result ");
  const QJsonObject result = events.back();
  EXPECT_TRUE(result["ok"].toBool());
  EXPECT_EQ(result["confirmed"].toInt(), 2);
  EXPECT_EQ(result["verified"].toInt(), 2);
}

// A module that echoes one address wrongly; bad files, ports and words.
TEST_F(CliModuleTest, FaultsNameWhatWentWrongAndBadFilesWriteNothing) {
  ModuleOptions wrong;
  wrong.wrongCharAt = 12;
  wrong.faultOnly = 2;  // the second write: address 0x1E
  VirtualModule module(wrong);
  Name(module, "COM1");
  CliRun run = Run("group-id --port COM1 --pace-ms 5 12 34");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("0x1E: not confirmed (echo mismatch)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("1 of 2 bytes confirmed"), std::string::npos) << run.output;

  module.SetOptions({});
  module.ClearRecords();
  WriteFile(Temp("bad.hex"), ":01001D0012D0\n:01001E0034AE\n:00000001FF\n");
  WriteFile(Temp("bad.json"),
            "{\n  \"format\": \"daxo-module-profile\",\n  \"version\": 1,\n"
            "  \"moduleType\": \"TRS\",\n  \"memory\": {\"0x1D\": \"1\"}\n}\n");
  WriteFile(Temp("ts.json"),
            R"({"format": "daxo-module-profile", "version": 1, "moduleType": "TS"})");
  // A NUL in a key: the message goes on past it.
  WriteFile(Temp("nul.json"),
            R"({"format": "daxo-module-profile", "version": 1, "moduleType": "TRS",
                "memory": {"0x\u0000": "01"}})");
  const struct {
    std::string args;
    std::string said;
  } errors[] = {
      {"write-memory --port COM1 " + Temp("bad.hex"),
       "line 2: checksum AE, expected AD; nothing was written"},
      {"apply --port COM1 " + Temp("bad.json"),
       "line 5: the byte at \"0x1D\" is not two hexadecimal digits; nothing was sent"},
      {"apply --port COM1 " + Temp("missing.json"), "No such file"},
      {"apply --port COM1 " + Temp("ts.json"), "apply needs an RS or TRS module"},
      {"apply --port COM1 " + Temp("nul.json"), "\" is not \"0x00\" to \"0xFF\"; nothing was sent"},
      {"read-memory --port COM1 -o " + Temp("no/such/dir.hex"), "cannot be written"},
      {"read-memory --port COM1 --from 0x100 -o " + Temp("m.hex"), "--from needs an address"},
      {"read-memory --port COM1 --type TS -o " + Temp("m.hex"), "cannot be read back"},
      {"send --port COM9 QX_CMD#T3", "COM9 does not open"},
      {"send QX_CMD#T3", "send needs --port COMn"},
      {"group-id --port COM1 12 3g", "two upper-case hexadecimal digits"},
      {"custom-baud --port COM1 299", "300 to 83333 (\"299\" is none; the nearest: 300; "},
      {"custom-baud --port COM1 9601",
       "(\"9601\" is none; the nearest: 9433 and 9615; every one: daxo-cli custom-baud --list)"},
      {"frequency-reset --port COM1 --set middle", "--set lower or --set higher"},
      {"send --port COM1 --baud fast QX_CMD#T3", "--baud needs a rate"},
      {"send --port COM1 --pace QX_CMD#T3", "unknown option --pace"},
      {"send --port COM1", "send takes 1 word"},
  };
  for (const auto& e : errors) {
    run = Run(e.args);
    EXPECT_EQ(run.status, 2) << e.args << "\n" << run.output;
    EXPECT_NE(run.output.find(e.said), std::string::npos) << e.args << "\n" << run.output;
    EXPECT_EQ(run.output.find("bytes confirmed"), std::string::npos) << run.output;
  }
  EXPECT_EQ(module.Received(), "");  // nothing reached the module

  // The rates the message points at, without a port.
  run = Run("custom-baud --list");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("300\n", 0), 0u) << run.output.substr(0, 40);
  EXPECT_NE(run.output.find("\n9433\n9615\n"), std::string::npos);
  EXPECT_EQ(run.output.substr(run.output.size() - 6), "83333\n");
}

// A read that stops short keeps the image already there and saves what it
// read under a new name beside it, never over another file.
TEST_F(CliModuleTest, PartialReadGoesBesideTheImageAndReplacesNothing) {
  ModuleOptions wrong;
  wrong.wrongCharAt = 11;  // the "2" of "QX_CMD#L402?"
  wrong.faultOnly = 3;
  VirtualModule module(wrong);
  Name(module, "COM1");
  MemoryBytes good;
  for (int a = 0; a < 256; ++a) good[a] = 0xA5;
  const std::string image = WriteIntelHex(good);
  WriteFile(Temp("m.hex"), image);
  WriteFile(Temp("m.partial.hex"), "an earlier one");
  const CliRun run = Run("read-memory --port COM1 --from 0x00 --to 0x0F -o " + Temp("m.hex"));
  EXPECT_EQ(run.status, 1) << run.output;
  // How many reads after the fault a busy machine lets through is not fixed.
  std::smatch said;
  ASSERT_TRUE(
      std::regex_match(run.output, said,
                       std::regex("(\\d+) of 16 bytes read into " + Temp("m.partial-2.hex") +
                                  " \\(the read was not complete; " + Temp("m.hex") +
                                  " is left as it was\\)\necho mismatch at 0x02(\n.*)*\n")))
      << run.output;
  EXPECT_EQ(FileText(Temp("m.hex")), image);
  EXPECT_EQ(FileText(Temp("m.partial.hex")), "an earlier one");
  MemoryBytes partial;
  FileError error;
  ASSERT_TRUE(ParseIntelHex(FileText(Temp("m.partial-2.hex")), &partial, &error)) << error.Text();
  EXPECT_EQ(partial.size(), std::stoul(said[1]));
  EXPECT_EQ(partial.at(0x00), 0x00);  // the module's own bytes, not the image's
  EXPECT_EQ(partial.at(0x01), 0x01);
  EXPECT_EQ(partial.count(0x02), 0u);
}

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// A write that fails (here: the file size limit, as a full disk) leaves the
// file that was there, and says so.
TEST_F(CliModuleTest, FailedSaveKeepsTheExistingFile) {
  VirtualModule module;
  Name(module, "COM1");
  const std::string old(4773, 'o');
  for (const char* name : {"m.hex", "p.json"}) {
    const std::string path = Temp(name);
    WriteFile(path, old);
    const size_t entries = EntriesIn(files_.Path());
    const std::string command =
        std::string(name == std::string("m.hex") ? "read-memory" : "save-profile") +
        " --port COM1 -o " + path;
    const CliRun run = Cli(ports_.Path(), command, "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("cannot be written: " + path +
                              ": File too large; the existing file is unchanged"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(FileText(path), old) << name;
    EXPECT_EQ(EntriesIn(files_.Path()), entries) << name << ": no temporary file is left";
  }
}

// Special files: a FIFO, a folder or a device is never replaced, and never
// read (a FIFO would wait for a writer, /dev/zero would never end);
// nothing reaches the module.
TEST_F(CliModuleTest, SpecialFilesAreRefusedUntouched) {
  VirtualModule module;
  Name(module, "COM1");
  const std::string fifo = Temp("fifo"), folder = Temp("folder"), large = Temp("large.json");
  ASSERT_TRUE(MakeFifo(fifo));
  ::mkdir(folder.c_str(), 0755);
  WriteFile(large, std::string(kLargestProfileFile + 1, ' '));
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      {"read-memory --port COM1 -o " + fifo, "cannot be written: " + fifo +
                                                 ": a FIFO (named pipe); only a regular file or a "
                                                 "character device such as /dev/null is written"},
      {"save-profile --port COM1 -o " + folder, "cannot be written: " + folder + ": a folder;"},
      {"write-memory --port COM1 " + fifo, fifo + ": a FIFO (named pipe), not a regular file"},
      {"apply --port COM1 /dev/zero", "/dev/zero: a character device, not a regular file"},
      {"apply --port COM1 " + large,
       large + ": 262145 bytes, more than a file of this kind can be (at most 262144)"},
  };
  const FileIdentity fifoBefore = IdentityOf(fifo), folderBefore = IdentityOf(folder);
  for (const auto& c : cases) {
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.args << "\n" << run.output;
  }
  EXPECT_EQ(module.Received(), "");
  EXPECT_EQ(IdentityOf(fifo), fifoBefore);
  EXPECT_EQ(IdentityOf(folder), folderBefore);

  // A character device (as /dev/null) is written where it is.
  const std::string device = Temp("null");
  if (!MakeNullDevice(device)) return;  // refused here; the core suite names the skip
  const FileIdentity deviceBefore = IdentityOf(device);
  const CliRun run = Run("read-memory --port COM1 --from 0x00 --to 0x03 -o " + device);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(IdentityOf(device), deviceBefore);
}

TEST_F(CliModuleTest, UnplugDuringApplyTellsWhatWasWrittenSoFar) {
  VirtualModule module;
  Name(module, "COM1");
  std::string profile = R"({"format": "daxo-module-profile", "version": 1, "moduleType": "TRS",
      "memory": {)";
  for (int a = 0; a < 40; ++a)
    profile += (a ? ", " : "") + std::string("\"0x") + Hex2(a) + "\": \"11\"";
  WriteFile(Temp("p.json"), profile + "}}");
  CliRun run;
  std::thread cli([&] { run = Run("apply --port COM1 --pace-ms 5 " + Temp("p.json")); });
  ASSERT_TRUE(module.WaitForCommands(10, std::chrono::seconds(20)));
  module.HangUp();
  cli.join();
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("stopped: the port lost its line;"), std::string::npos) << run.output;
  // Said once, in the command line's words, not as a bare box text.
  EXPECT_NE(run.output.find("daxo-cli: the port lost its line: "), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[Error]"), std::string::npos) << run.output;
  // What was confirmed is counted; the rest is named from where it stopped.
  std::smatch count;
  ASSERT_TRUE(std::regex_search(run.output, count, std::regex("\\n?(\\d+) of 40 bytes confirmed")))
      << run.output;
  EXPECT_GE(std::stoi(count[1]), 10);
  EXPECT_NE(run.output.find("bytes not sent, from 0x"), std::string::npos) << run.output;
}

// A module that stops answering is not asked the rest one address at a
// time, and a wrong answer is named as such; either way the read failed (1).
TEST_F(CliModuleTest, ReadsStopAtAModuleThatStoppedAnsweringAndNameWrongAnswers) {
  ModuleOptions silent;
  silent.silentAfter = 100;  // answers 0x00 ... 0x63
  ModuleOptions notHex;
  notHex.reply = ModuleOptions::Reply::NotHex;
  const struct {
    ModuleOptions module;
    std::string args;
    std::vector<std::string> said;
  } cases[] = {
      {silent,
       "read-memory --port COM1 -o " + Temp("m.hex"),
       {"100 of 256 bytes read into", "no answer at: 0x64, 0x65, 0x66",
        "stopped: the module stopped answering; ", " addresses not read, from 0x"}},
      {silent,
       "save-profile --port COM1 -o " + Temp("p.json"),
       {"stopped: the module stopped answering; ",
        "daxo-cli: the module did not answer at every address; nothing was saved"}},
      {notHex,
       "read-memory --port COM1 --from 0x10 --to 0x11 -o " + Temp("z.hex"),
       {"nothing was saved (no byte was read)", "wrong answer at 0x10: \"ZZ\"",
        "wrong answer at 0x11: \"ZZ\""}},
  };
  for (const auto& c : cases) {
    VirtualModule module(c.module);
    ::unlink((ports_.Path() + "/COM1").c_str());
    Name(module, "COM1");
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.args << "\n" << run.output;
    for (const std::string& said : c.said)
      EXPECT_NE(run.output.find(said), std::string::npos) << c.args << "\n" << run.output;
    EXPECT_EQ(run.output.find("no answer at: 0x10"), std::string::npos) << run.output;
    // Past the silence, only the read already on its way when the module's
    // silence was counted reached it.
    EXPECT_EQ(module.Received().find(commands::MemoryRead(0x68)), std::string::npos) << c.args;
  }
  EXPECT_FALSE(std::ifstream(Temp("p.json")).good());  // nothing saved
}

// The channel plan of a module that holds the lower reset table: the same
// from the module and from its image, as lines and as JSON events; a
// damaged entry is named and fails the plan.
TEST_F(CliModuleTest, ChannelPlanFromTheModuleAndFromItsImage) {
  VirtualModule module;
  Name(module, "COM1");
  CC1000_Calc calc;
  const std::vector<std::string> table = ResetChannelTable(calc, FillLowerSet().second);
  for (size_t i = 0; i < table.size(); ++i)
    module.SetMemory(0x58 + static_cast<int>(i),
                     static_cast<uint8_t>(std::stoi(table[i], nullptr, 16)));

  const CliRun fromModule = Run("channel-plan --port COM1");
  EXPECT_EQ(fromModule.status, 0) << fromModule.output;
  std::string reads;
  for (int a = 0x58; a <= 0xCF; ++a) reads += commands::MemoryRead(a) + "ACK";
  ASSERT_TRUE(module.WaitForCommands(120));
  EXPECT_EQ(module.Received(), reads);
  EXPECT_EQ(fromModule.output.rfind("0: receive 433.304545 MHz (oscillator above, divider 11); "
                                    "transmit 433.310027 MHz (divider 10)\n",
                                    0),
            0u)
      << fromModule.output;
  EXPECT_NE(fromModule.output.find("\n9: receive "), std::string::npos);
  EXPECT_NE(fromModule.output.find("table: the lower set of the frequency reset (\"SET\")\n"
                                   "10 of 10 channels valid\n"),
            std::string::npos)
      << fromModule.output;

  ASSERT_EQ(Run("read-memory --port COM1 -o " + Temp("m.hex")).status, 0);
  EXPECT_EQ(Run("channel-plan --image " + Temp("m.hex")).output, fromModule.output);

  const CliRun json = Run("channel-plan --image " + Temp("m.hex") + " --json");
  std::istringstream lines(json.output);
  int channel = 0;
  for (std::string line; std::getline(lines, line);) {
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (channel < 10) {
      EXPECT_EQ(event["event"].toString(), "channel") << line;
      EXPECT_EQ(event["channel"].toInt(), channel++);
      EXPECT_TRUE(event["valid"].toBool()) << line;
      EXPECT_GT(event["rxMHz"].toDouble(), 433.0) << line;
      EXPECT_GT(event["txMHz"].toDouble(), 433.0) << line;
      EXPECT_TRUE(event["rxLo"] == "above" || event["rxLo"] == "below") << line;
      EXPECT_EQ(event["txRefDiv"].toInt(), 10) << line;
      EXPECT_TRUE(event["firstBlockEqual"].toBool()) << line;
    } else {
      EXPECT_EQ(event["event"].toString(), "result") << line;
      EXPECT_TRUE(event["ok"].toBool());
      EXPECT_EQ(event["validChannels"].toInt(), 10);
    }
  }
  EXPECT_EQ(channel, 10);

  module.SetMemory(0x83, 0x52);  // channel 0's receive PLL byte: no divider
  const CliRun damaged = Run("channel-plan --port COM1");
  EXPECT_EQ(damaged.status, 1) << damaged.output;
  EXPECT_NE(damaged.output.find("0: receive not valid: PLL byte 0x52 is no receive divider"),
            std::string::npos)
      << damaged.output;
  EXPECT_NE(damaged.output.find("9 of 10 channels valid"), std::string::npos) << damaged.output;
  EXPECT_EQ(damaged.output.find("table:"), std::string::npos) << damaged.output;

  WriteFile(Temp("short.hex"), ":01005800AA" + std::string("FD") + "\r\n:00000001FF\r\n");
  const struct {
    std::string args;
    std::string said;
  } errors[] = {
      {"channel-plan --port COM1 --image " + Temp("m.hex"), "--port or --image, not both"},
      {"channel-plan", "needs --port COMn or --image FILE.hex"},
      {"channel-plan --image " + Temp("short.hex"), "holds no byte at 0x59"},
      {"channel-plan --port COM1 --type TS", "needs a module that answers"},
  };
  for (const auto& e : errors) {
    const CliRun run = Run(e.args);
    EXPECT_EQ(run.status, 2) << e.args << "\n" << run.output;
    EXPECT_NE(run.output.find(e.said), std::string::npos) << e.args << "\n" << run.output;
  }
}

}  // namespace
