// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-cli working several virtual modules at once: every module
// programmed and verified in one run, a silent one failing alone, the
// station report's rows, the faults found before any module is touched,
// and an interrupt that every module obeys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_station_report.h"
#include "cli_run.h"
#include "common/csv_field.h"
#include "file_text.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_table.h"
#include "profile/intel_hex.h"
#include "pty.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

// The rows of a station report, each split into its fields (no field of
// these tests holds a comma, so a plain split will do).
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    std::vector<std::string> fields;
    std::istringstream row(text.substr(at, end - at) + ",");
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    rows.push_back(fields);
    at = end + 2;
  }
  return rows;
}

std::string Device(const VirtualModule& module) {
  char device[PATH_MAX];
  return ::realpath(module.PortPath().c_str(), device) ? device : "";
}

class CliStationTest : public ::testing::Test {
 protected:
  CliStationTest() {
    for (int n = 1; n <= 4; ++n) {
      ModuleOptions options;
      options.echo = n != silentPort_;
      modules_.push_back(std::make_unique<VirtualModule>(options));
      const std::string com = "COM" + std::to_string(n);
      ::symlink(modules_.back()->PortPath().c_str(), (ports_.Path() + "/" + com).c_str());
    }
    for (int a = 0x10; a < 0x30; ++a) image_[a] = static_cast<uint8_t>(0x40 + a);
    std::ofstream(Temp("image.hex")) << WriteIntelHex(image_);
  }
  std::string Temp(const std::string& name) const { return files_.Path() + "/" + name; }
  CliRun Run(const std::string& args) { return Cli(ports_.Path(), args); }
  VirtualModule& Module(int n) { return *modules_[static_cast<size_t>(n - 1)]; }
  bool Holds(int n, const MemoryBytes& bytes) {
    for (const auto& [address, value] : bytes)
      if (Module(n).Memory(address) != value) return false;
    return true;
  }

  static constexpr int silentPort_ = 3;  // COM3 never echoes (for the tests that name it)
  TempDir ports_, files_;
  std::vector<std::unique_ptr<VirtualModule>> modules_;
  MemoryBytes image_;
};

TEST_F(CliStationTest, EveryModuleProgrammedAtOnceAndASilentOneFailsAlone) {
  const std::string report = Temp("station.csv");
  // A profile on the three that answer, each with its row.
  std::ofstream(Temp("golden.json")) << R"({"format": "daxo-module-profile", "version": 1,
      "moduleType": "TRS", "commands": ["QX_CMD#C3"], "memory": {"0x1D": "12", "0x1E": "34"}})";
  CliRun run = Run("apply --ports COM1,COM2 --port COM4 --pace-ms 5 --report " + report + " " +
                   Temp("golden.json"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\n3 of 3 modules ok\n"), std::string::npos) << run.output;
  for (int n : {1, 2, 4}) {
    EXPECT_TRUE(Holds(n, {{0x1D, 0x12}, {0x1E, 0x34}})) << n;
    EXPECT_EQ(Module(n).Commands().front(), "QX_CMD#T3") << "the version is asked first";
  }
  // Every line but the summary names its port.
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("modules ok") == std::string::npos) {
      EXPECT_TRUE(std::regex_search(line, std::regex("^(daxo-cli: )?COM[124]: "))) << line;
    }
  }

  // All four at once, one silent: the other three are written and
  // verified, and its failure is said and filed.
  run = Run("write-memory --ports COM1,COM2,COM3,COM4 --verify --pace-ms 5 --report " + report +
            " " + Temp("image.hex"));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("\n3 of 4 modules ok; COM3: 0x10 not confirmed (no answer)\n"),
            std::string::npos)
      << run.output;
  for (int n : {1, 2, 4}) EXPECT_TRUE(Holds(n, image_)) << n;
  EXPECT_FALSE(Holds(3, image_));
  // Said once among its lines, and once in the summary: a module that
  // never answered did not "stop answering".
  EXPECT_NE(run.output.find("COM3: stopped: the module did not answer; "), std::string::npos)
      << run.output;
  EXPECT_TRUE(std::regex_search(run.output, std::regex("\nCOM3: failed after [0-9.]+ s\n")))
      << run.output;

  const auto rows = Rows(FileText(report));
  ASSERT_EQ(rows.size(), 8u) << FileText(report);  // the header once, the first run's rows kept
  EXPECT_EQ(FileText(report).rfind(std::string(kStationHeader) + "\r\n", 0), 0u);
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    SCOPED_TRACE(FileText(report));
    ASSERT_EQ(row.size(), 10u);
    const int n = row[0].back() - '0';
    EXPECT_EQ(row[1], Device(Module(n)));
    EXPECT_EQ(row[2], "");  // a pseudo-terminal has no USB serial number
    EXPECT_TRUE(std::regex_match(row[8], std::regex("[0-9]+\\.[0-9]"))) << row[8];
    const bool silent = i > 3 && n == silentPort_;
    const std::vector<std::string> counts =
        i <= 3 ? std::vector<std::string>{"2", "2", "2"}
               : std::vector<std::string>{silent ? "0" : "32", silent ? "" : "32", "32"};
    EXPECT_EQ(std::vector<std::string>(row.begin() + 5, row.begin() + 8), counts) << row[0];
    EXPECT_EQ(row[3], silent ? "" : "DAXO Tavimo virtual module V1.00");
    EXPECT_EQ(row[4], silent ? "no-answer" : "ok");
    EXPECT_EQ(row[9], silent ? "0x10 not confirmed (no answer)" : "");
  }
}

// What the modules share is checked once, and a fault in it touches none.
TEST_F(CliStationTest, FaultsBeforeTheWorkTouchNoModule) {
  std::ofstream(Temp("other.csv")) << "when,what\r\nyesterday,tea\r\n";
  const struct {
    std::string args;
    std::string says;
  } faults[] = {
      {"send --ports COM1,COM2,COM1 QX_CMD#T3", "COM1 is named twice"},
      {"send --ports COM1,,COM2 QX_CMD#T3", "--ports takes COM names split by commas"},
      {"read-memory --ports COM1,COM2 -o " + Temp("one.hex"), "with {port} in it"},
      {"write-memory --ports COM1,COM2 " + Temp("missing.hex"), "missing.hex"},
      {"group-id --ports COM1,COM2 12 3G", "group-id takes two bytes"},
      {"send --ports COM1,COM2 --report " + Temp("other.csv") + " QX_CMD#T3",
       "is not a station report"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.args);
    const CliRun run = Run(fault.args);
    EXPECT_EQ(run.status, 2) << run.output;
    // Said once, not once per module.
    const size_t at = run.output.find(fault.says);
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(fault.says, at + 1), std::string::npos) << run.output;
  }
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(Module(n).Received(), "") << n;
  EXPECT_EQ(FileText(Temp("other.csv")), "when,what\r\nyesterday,tea\r\n");
}

TEST_F(CliStationTest, EachModuleGetsItsOwnFileAndAPortThatDoesNotOpenFailsAlone) {
  for (int n : {1, 2}) Module(n).SetMemory(0x20, static_cast<uint8_t>(0xA0 + n));
  CliRun run =
      Run("read-memory --ports COM1,COM2 --from 0x20 --to 0x20 -o " + Temp("backup-{port}.hex"));
  EXPECT_EQ(run.status, 0) << run.output;
  for (int n : {1, 2}) {
    MemoryBytes read;
    FileError fault;
    ASSERT_TRUE(
        ParseIntelHex(FileText(Temp("backup-COM" + std::to_string(n) + ".hex")), &read, &fault));
    EXPECT_EQ(read, (MemoryBytes{{0x20, 0xA0 + n}})) << n;
  }

  run = CliStdout(ports_.Path(), "send --ports COM1,COM9 QX_CMD#T3 --json");
  EXPECT_EQ(run.status, 1) << run.output;
  std::map<std::string, std::string> results;  // port -> its result code
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (event["event"] == "module")
      results[event["port"].toString().toStdString()] = event["result"].toString().toStdString();
  }
  EXPECT_EQ(results, (std::map<std::string, std::string>{{"COM1", "ok"}, {"COM9", "port"}}))
      << run.output;
  // Alone, it is the run's port error, with or without a report.
  run = Run("send --port COM9 QX_CMD#T3 --report " + Temp("alone.csv"));
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_EQ(Rows(FileText(Temp("alone.csv"))).size(), 2u);
}

TEST_F(CliStationTest, AnInterruptStopsEveryModuleAfterItsCommandInFlight) {
  ModuleOptions paced;
  paced.baud = 19200;
  VirtualModule slow1(paced), slow2(paced);
  ::symlink(slow1.PortPath().c_str(), (ports_.Path() + "/COM11").c_str());
  ::symlink(slow2.PortPath().c_str(), (ports_.Path() + "/COM12").c_str());
  MemoryBytes many;
  for (int a = 0x80; a < 0xC0; ++a) many[a] = 0x11;
  std::ofstream(Temp("many.hex")) << WriteIntelHex(many);
  CliProcess cli(ports_.Path(), {"write-memory", "--ports", "COM11,COM12", Temp("many.hex")});
  ASSERT_TRUE(slow1.WaitForCommands(3, std::chrono::seconds(20)));
  ASSERT_TRUE(slow2.WaitForCommands(3, std::chrono::seconds(20)));
  cli.Interrupt(SIGINT);
  const CliRun run = cli.Wait();
  EXPECT_EQ(run.status, 130) << run.output;
  EXPECT_NE(run.output.find("interrupted by SIGINT"), std::string::npos) << run.output;
  for (VirtualModule* module : {&slow1, &slow2}) {
    EXPECT_LT(module->Commands().size(), many.size());
    // The command in flight was let finish: its echo and "ACK" are whole.
    const std::string received = module->Received();
    EXPECT_EQ(received.substr(received.size() - 3), "ACK");
  }
  EXPECT_NE(run.output.find("COM11: stopped: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("COM12: stopped: "), std::string::npos) << run.output;
}

// A station's row says the same whatever the output: a channel plan counts
// the valid channels of the ten, in words as in JSON.
TEST_F(CliStationTest, AChannelPlansRowCountsChannelsWhateverTheOutput) {
  CC1000_Calc calc;
  const std::vector<std::string> table = ResetChannelTable(calc, FillLowerSet().second);
  for (int n : {1, 2})
    for (size_t i = 0; i < table.size(); ++i)
      Module(n).SetMemory(0x58 + static_cast<int>(i),
                          static_cast<uint8_t>(std::stoi(table[i], nullptr, 16)));
  Module(2).SetMemory(0x83, 0x52);  // channel 0's receive PLL byte: no divider
  for (const char* json : {"", " --json"}) {
    const std::string report = Temp(*json ? "plan-json.csv" : "plan.csv");
    const CliRun run = Run("channel-plan --ports COM1,COM2 --report " + report + json);
    EXPECT_EQ(run.status, 1) << run.output;
    const auto rows = Rows(FileText(report));
    ASSERT_EQ(rows.size(), 3u) << FileText(report);
    for (const auto& row : rows) {
      if (row[0] == "port") continue;
      SCOPED_TRACE(FileText(report));
      const bool damaged = row[0] == "COM2";
      EXPECT_EQ(row[4], damaged ? "failed" : "ok");
      EXPECT_EQ(std::vector<std::string>(row.begin() + 5, row.begin() + 8),
                (std::vector<std::string>{damaged ? "9" : "10", "", "10"}));
    }
  }
}

// A module whose adapter is pulled during the run keeps the device it was
// worked through in its row, though the device is gone when the row is written.
TEST_F(CliStationTest, TheRowOfAModuleWhoseLineWasLostNamesItsDevice) {
  const std::string report = Temp("lost.csv");
  const std::string device = Device(Module(2));
  CliRun run;
  std::thread cli([&] {
    run = Run("read-memory --ports COM1,COM2 --from 0x00 --to 0xFF --report " + report + " -o " +
              Temp("backup-{port}.hex"));
  });
  ASSERT_TRUE(Module(2).WaitForCommands(10, std::chrono::seconds(20)));
  Module(2).Vanish(std::chrono::hours(1));
  cli.join();
  EXPECT_EQ(run.status, 1) << run.output;
  const auto rows = Rows(FileText(report));
  ASSERT_EQ(rows.size(), 3u) << FileText(report);
  EXPECT_EQ(rows[2][0], "COM2");
  EXPECT_EQ(rows[2][1], device);
  EXPECT_EQ(rows[2][4], "line-lost");
}

// Standard error on a terminal (a pseudo-terminal here): a line per module,
// drawn again in place as the modules go, while standard output stays plain.
TEST_F(CliStationTest, OnATerminalEachModuleHasALineUpdatedInPlace) {
  Pty terminal;
  std::string drawn;
  std::atomic<bool> done{false};
  std::thread reader([&] {  // drained as it comes, so the program never waits on it
    while (!done.load()) drawn += terminal.Read(50);
  });
  const CliRun run =
      Cli(ports_.Path(), "write-memory --ports COM1,COM2 --pace-ms 5 " + Temp("image.hex"), "",
          "2>'" + terminal.SlavePath() + "'");
  done = true;
  reader.join();
  drawn += terminal.Read(50);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find('\033'), std::string::npos) << run.output;
  EXPECT_NE(drawn.find("\033[2A"), std::string::npos) << drawn;  // back over the two lines
  EXPECT_NE(drawn.find("COM1  write  ["), std::string::npos) << drawn;
  // The last drawing shows both modules' ends, one line each; then the
  // board goes, as the lines above and the summary say it all.
  const std::string erase = "\033[2A\r\033[J";
  ASSERT_GE(drawn.size(), erase.size());
  EXPECT_EQ(drawn.substr(drawn.size() - erase.size()), erase) << drawn;
  const std::string board = drawn.substr(0, drawn.size() - erase.size());
  const std::string last = board.substr(board.rfind("\033[2A"));
  EXPECT_TRUE(std::regex_search(
      last, std::regex("COM1  ok in [0-9.]+ s\r?\n[\\s\\S]*COM2  ok in [0-9.]+ s\r?\n")))
      << last;
}

TEST(StationReportTest, FieldsAreQuotedWhereTheyMustBe) {
  const struct {
    std::string text, field;
  } cases[] = {
      {"plain words", "plain words"},       {"", ""},
      {"0x10, 0x11", "\"0x10, 0x11\""},     {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""}, {"Grüße", "Grüße"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
  EXPECT_EQ(CsvRow({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(StationReportTest, RowsGoAfterAnEarlierRunsAndAStrangeFileIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.Path() + "/day.csv";
  const StationRow row{"COM5", "/dev/ttyUSB0", "A1", "V1", "ok", "32", "32", "32", "2.0", ""};
  StationReportFile first(path);
  ASSERT_EQ(first.Check(), "");
  ASSERT_EQ(first.Append({row}), "");
  // An earlier run's file whose last row lost its line end (an editor).
  std::string text = FileText(path);
  std::ofstream(path, std::ios::binary) << text.substr(0, text.size() - 2);
  StationReportFile second(path);
  ASSERT_EQ(second.Check(), "");
  ASSERT_EQ(second.Append({row}), "");
  const std::string line = "COM5,/dev/ttyUSB0,A1,V1,ok,32,32,32,2.0,\r\n";
  EXPECT_EQ(FileText(path), std::string(kStationHeader) + "\r\n" + line + line);

  const std::string other = dir.Path() + "/other.csv";
  std::ofstream(other) << "port,device\r\n";
  StationReportFile strange(other);
  EXPECT_NE(strange.Check().find("is not a station report"), std::string::npos);
  EXPECT_NE(strange.Append({row}), "");
  EXPECT_EQ(FileText(other), "port,device\r\n");
}

}  // namespace
