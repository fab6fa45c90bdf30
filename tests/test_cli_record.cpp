// SPDX-License-Identifier: GPL-3.0-or-later
// The production record (--record-to, daxo-cli history) against a real
// SQLite file and a real PostgreSQL server the test starts itself: a
// station run's rows rebuild each module's memory, two stations writing at
// once lose no row, a server gone in the middle of a run costs the record
// and not the modules, history answers by label, station, day and yield,
// and a newer schema or a wrong URL is refused before any module is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cli_json_schema.h"
#include "cli_run.h"
#include "file_text.h"
#include "postgres_server.h"
#include "profile/intel_hex.h"
#include "record/record_history.h"
#include "record/record_schema.h"
#include "record/record_store.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

// Opens the record through RecordStore::Open, which reports failure by returning null and filling
// the error text; a failure is noted without ending the test, so each caller follows with its own
// ASSERT_TRUE before using the store.
std::unique_ptr<RecordStore> OpenStore(const std::string& url) {
  std::string error;
  bool usage = false;
  std::unique_ptr<RecordStore> store = RecordStore::Open(url, &error, &usage);
  EXPECT_TRUE(store) << url << ": " << error;
  return store;
}

// An empty string from Run means the statement succeeded; on failure the SQL is shown and the rows
// may stay empty, so callers that index rows[0] rely on the query having worked.
std::vector<SqlRow> Query(RecordStore& store, const std::string& sql,
                          const std::vector<SqlValue>& params = {}) {
  std::vector<SqlRow> rows;
  EXPECT_EQ(store.Sql().Run(sql, params, &rows), "") << sql;
  return rows;
}

// A module's bytes of one kind, by its label, as the record holds them.
MemoryBytes RecordedBytes(RecordStore& store, const char* table, const std::string& label) {
  // Each row's address and value come back as text and are parsed with stoi; if several modules
  // share the label, a later row for the same address replaces an earlier one in the map.
  MemoryBytes bytes;
  for (const SqlRow& row : Query(store,
                                 std::string("SELECT b.address, b.value FROM ") + table +
                                     " b JOIN modules m ON m.id = b.module_id WHERE m.label = ?",
                                 {label}))
    bytes[std::stoi(*row[0])] = static_cast<uint8_t>(std::stoi(*row[1]));
  return bytes;
}

// Four virtual modules as COM1 to COM4, each starting with memory of its own.
class RecordTest : public ::testing::Test {
 protected:
  // Module n holds a*n cut to a byte, e.g. module 3 at 0x60 holds 0x120 & 0xFF = 0x20, so the four
  // memories differ and a record mixed up between modules shows. The image covers 0x10 to 0x2F, 32
  // bytes, each 0x40 plus its address (0x10 holds 0x50).
  RecordTest() {
    for (int n = 1; n <= 4; ++n) {
      modules_.push_back(std::make_unique<VirtualModule>());
      for (int a = 0; a < 256; ++a) modules_.back()->SetMemory(a, static_cast<uint8_t>(a * n));
      Register("COM" + std::to_string(n), *modules_.back());
    }
    for (int a = 0x10; a < 0x30; ++a) image_[a] = static_cast<uint8_t>(0x40 + a);
    std::ofstream(Temp("image.hex")) << WriteIntelHex(image_);
  }
  // The link is made without removing an old one first, so each port name can be registered only
  // once per fixture.
  void Register(const std::string& com, const VirtualModule& module) {
    ::symlink(module.PortPath().c_str(), (ports_.Path() + "/" + com).c_str());
  }
  std::string Temp(const std::string& name) const { return files_.Path() + "/" + name; }
  CliRun Run(const std::string& args) { return Cli(ports_.Path(), args); }
  VirtualModule& Module(int n) { return *modules_[static_cast<size_t>(n - 1)]; }
  // True only while no fixture module has received a single byte; the refusal tests use it to
  // prove that nothing reached a port. Modules made inside a test are not in modules_ and are not
  // checked.
  bool Untouched() {
    for (const auto& module : modules_)
      if (!module->Received().empty()) return false;
    return true;
  }

  // ports_ is the folder the CLI looks up port names in; files_ holds images, reports and SQLite
  // files.
  TempDir ports_, files_;
  std::vector<std::unique_ptr<VirtualModule>> modules_;
  MemoryBytes image_;
};

// The same tests on each engine: a file, or a server of the test's own.
class RecordEngineTest : public RecordTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // A PostgreSQL run starts its own server and single-quotes its URL for the shell-run command
  // lines; the SQLite URL is a plain path. CliProcess takes arguments one by one and so is given
  // url_, not quoted_.
  void SetUp() override {
    if (GetParam() == "postgresql") {
      server_ = std::make_unique<PostgresServer>();
      ASSERT_TRUE(server_->Running()) << server_->Error();
      url_ = server_->Url();
      quoted_ = "'" + url_ + "'";
    } else {
      url_ = "sqlite:" + Temp("line.db");
      quoted_ = url_;
    }
  }
  std::string url_;
  std::string quoted_;  // for a shell's command line
  std::unique_ptr<PostgresServer> server_;
};

TEST_P(RecordEngineTest, AStationRunsRowsRebuildEachModulesMemory) {
  MemoryBytes whole;
  // Every address from 0 to 255 is written, e.g. 0x10 holds 0xEF, so each module must confirm all
  // 256 bytes.
  for (int a = 0; a < 256; ++a) whole[a] = static_cast<uint8_t>(0xFF - a);
  std::ofstream(Temp("whole.hex")) << WriteIntelHex(whole);
  CliRun run = Run("write-memory --ports COM1,COM2,COM3,COM4 --pace-ms 1 --record-to " + quoted_ +
                   " --station S1 --operator ana --labels COM1=A1,COM2=A2,COM3=A3,COM4=A4 " +
                   Temp("whole.hex"));
  ASSERT_EQ(run.status, 0) << run.output;

  std::unique_ptr<RecordStore> store = OpenStore(url_);
  ASSERT_TRUE(store);
  std::vector<HistoryEntry> entries;
  ASSERT_EQ(FindHistory(store->Sql(), {}, &entries), "");
  ASSERT_EQ(entries.size(), 4u);
  for (const HistoryEntry& e : entries) {
    SCOPED_TRACE(e.module.port);
    // The port's last digit picks the module, which holds because the ports are COM1 to COM4.
    const int n = e.module.port.back() - '0';
    EXPECT_EQ(e.module.label, "A" + std::to_string(n));
    EXPECT_EQ(e.module.result, "ok");
    EXPECT_EQ(e.module.confirmed, 256);
    EXPECT_EQ(e.module.moduleVersion, "DAXO Tavimo virtual module V1.00");
    EXPECT_EQ(e.module.sourceName, "whole.hex");
    EXPECT_TRUE(std::regex_match(e.module.sourceSha256, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(e.run.station, "S1");
    EXPECT_EQ(e.run.operatorName, "ana");
    EXPECT_EQ(e.run.command, "write-memory");
    EXPECT_EQ(e.run.exitStatus, 0);
    EXPECT_TRUE(
        std::regex_match(e.module.ended, std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z")));
    // The recorded bytes are compared with what the module now holds, not with the image, so the
    // record is checked against the device itself.
    MemoryBytes memory;
    for (int a = 0; a < 256; ++a) memory[a] = Module(n).Memory(a);
    EXPECT_EQ(RecordedBytes(*store, "written_bytes", e.module.label), memory);
  }
  // The four modules were written by one invocation and so must share one run id.
  EXPECT_EQ(entries[0].run.id, entries[3].run.id) << "one run, four modules";

  // A read keeps what it read: here each module's own memory again.
  Module(2).SetMemory(0x20, 0x5A);
  // No --from is given, and the check below expects addresses 0 to 0x3F, the changed 0x5A at 0x20
  // among them; {port} names the output file for each port.
  run = Run("read-memory --ports COM2 --to 0x3F -o " + Temp("back-{port}.hex") + " --record-to " +
            quoted_ + " --label B2");
  ASSERT_EQ(run.status, 0) << run.output;
  MemoryBytes read;
  for (int a = 0; a <= 0x3F; ++a) read[a] = Module(2).Memory(a);
  EXPECT_EQ(RecordedBytes(*store, "read_bytes", "B2"), read);
  // A read records only read_bytes, so label B2 has no written rows.
  EXPECT_TRUE(RecordedBytes(*store, "written_bytes", "B2").empty());
}

TEST_P(RecordEngineTest, TwoStationRunsAtOnceLoseNoRow) {
  const std::string image = Temp("image.hex");
  // Each round starts two processes at once on disjoint port pairs and stations, so both write
  // into the same database at the same time.
  for (int round = 0; round < 3; ++round) {
    CliProcess first(ports_.Path(), {"write-memory", "--ports", "COM1,COM2", "--pace-ms", "1",
                                     "--record-to", url_, "--station", "S1", image});
    CliProcess second(ports_.Path(), {"write-memory", "--ports", "COM3,COM4", "--pace-ms", "1",
                                      "--record-to", url_, "--station", "S2", image});
    const CliRun one = first.Wait(), two = second.Wait();
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_EQ(two.status, 0) << two.output;
  }
  std::unique_ptr<RecordStore> store = OpenStore(url_);
  ASSERT_TRUE(store);
  // Counts come back as text, hence the comparison with "3": three rounds per station.
  const auto runs = Query(*store,
                          "SELECT station, COUNT(*) FROM runs WHERE exit_status = 0 "
                          "GROUP BY station ORDER BY station");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(*runs[0][1], "3");
  EXPECT_EQ(*runs[1][1], "3");
  const auto modules = Query(*store, "SELECT COUNT(*) FROM modules WHERE result = 'ok'");
  // Three rounds of four modules give 12 rows with result ok.
  EXPECT_EQ(*modules[0][0], "12");
  const auto bytes = Query(*store, "SELECT COUNT(*) FROM written_bytes");
  // Each module's written rows are the image's 32 bytes, so 12 × 32 = 384 rows.
  EXPECT_EQ(*bytes[0][0], std::to_string(12 * image_.size()));
}

TEST_P(RecordEngineTest, ANewerSchemaIsRefusedBeforeAnyModuleIsTouched) {
  {
    // The store sits in its own scope, so it is closed before the CLI opens the same database.
    std::unique_ptr<RecordStore> store = OpenStore(url_);
    ASSERT_TRUE(store);
    // A version row one above the program's own, which both commands below must refuse with status
    // 2.
    Query(*store, "INSERT INTO schema_version (version) VALUES (?)",
          {std::to_string(kRecordSchemaVersion + 1)});
  }
  for (const std::string& args :
       {"write-memory --port COM1 --record-to " + quoted_ + " " + Temp("image.hex"),
        "history --record-to " + quoted_}) {
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("schema is version " + std::to_string(kRecordSchemaVersion + 1) +
                              ", newer than this program's"),
              std::string::npos)
        << run.output;
  }
  // The refusal comes before any port is written, so no module has received a byte.
  EXPECT_TRUE(Untouched());
}

// The name generator returns the parameter, so the instances are named sqlite and postgresql.
INSTANTIATE_TEST_SUITE_P(Engines, RecordEngineTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// The server gone half-way: the modules are programmed and filed in the
// station report all the same, and the run says the record was not kept.
TEST_F(RecordTest, AServerStoppedInTheMiddleCostsTheRecordNotTheModules) {
  PostgresServer server;
  ASSERT_TRUE(server.Running()) << server.Error();
  // Modules at the line's pace, so that the run is still at work when the server goes.
  ModuleOptions paced;
  // 19200 baud slows each write enough that the run is still working when the server stops.
  paced.baud = 19200;
  std::vector<std::unique_ptr<VirtualModule>> slow;
  for (int n = 1; n <= 4; ++n) {
    slow.push_back(std::make_unique<VirtualModule>(paced));
    // COM11 to COM14, since COM1 to COM4 are already linked to the fixture's modules.
    Register("COM1" + std::to_string(n), *slow.back());
  }
  MemoryBytes many;
  // a ^ 0x5A gives a value per address, e.g. 0x80 holds 0xDA, so each byte is checked on its own.
  for (int a = 0x80; a < 0xC0; ++a) many[a] = static_cast<uint8_t>(a ^ 0x5A);
  std::ofstream(Temp("many.hex")) << WriteIntelHex(many);
  CliProcess cli(ports_.Path(),
                 {"write-memory", "--ports", "COM11,COM12,COM13,COM14", "--record-to", server.Url(),
                  "--report", Temp("station.csv"), Temp("many.hex")});
  // The server stops only after every module has taken three commands, so the stop lands in the
  // middle of the run.
  for (const auto& module : slow) ASSERT_TRUE(module->WaitForCommands(3, std::chrono::seconds(20)));
  server.Stop();
  const CliRun run = cli.Wait();
  // Status 1 stands for the lost record alone; the modules themselves are reported 4 of 4 ok.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("the production record was not kept"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("4 of 4 modules ok"), std::string::npos) << run.output;
  for (const auto& module : slow)
    for (const auto& [address, value] : many) EXPECT_EQ(module->Memory(address), value);
  const std::string report = FileText(Temp("station.csv"));
  // Each port row must follow a CRLF, so only a line that begins with the port counts.
  for (const char* port : {"\r\nCOM11,", "\r\nCOM12,", "\r\nCOM13,", "\r\nCOM14,"})
    EXPECT_NE(report.find(port), std::string::npos) << report;
}

// Faults of the record's options and of its database, each found before a
// module is touched.
TEST_F(RecordTest, WrongRecordOptionsAndUnusableDatabasesTouchNoModule) {
  // Both pieces begin with a space so they can be appended to the arguments; e.g. "sqlite:" +
  // image leaves an empty path after the colon, which is the "needs a file" case.
  const std::string image = " " + Temp("image.hex");
  const std::string url = " --record-to sqlite:" + Temp("line.db");
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      {"write-memory --port COM1 --record-to mysql://db/line" + image, "is no record URL"},
      {"write-memory --port COM1 --record-to sqlite:" + image, "sqlite: needs a file"},
      {"write-memory --port COM1 --record-to sqlite:" + Temp("no/such/folder.db") + image,
       "the production record cannot be used: "},
      {"write-memory --port COM1 --record-to sqlite:" + Temp("image.hex") + image,
       "file is not a database"},
      {"write-memory --port COM1 --record-to 'postgresql:///line?host=" + Temp("nobody") + "'" +
           image,
       "the production record cannot be used: "},
      {"write-memory --ports COM1,COM2 --labels COM1=A1,COM9=A9" + url + image,
       "--labels names COM9, which is not one of the run's ports"},
      {"write-memory --ports COM1,COM2 --labels COM1" + url + image, "PORT=LABEL pairs"},
      {"write-memory --ports COM1,COM2 --label A1" + url + image, "--label names one module"},
      {"write-memory --port COM1 --label A1 --labels COM1=A1" + url + image, "give one of them"},
      {"write-memory --port COM1 --station S1" + image, "--station needs --record-to URL"},
      {"channel-plan --image" + image + url, "--record-to needs the modules' ports"},
      {"history" + url + " --by day", "--by goes with --yield"},
      {"history" + url + " --yield --by week", "--by is station, day or profile"},
      {"history" + url + " --since yesterday", "--since takes a day"},
      {"history --record-to sqlite:" + Temp("none.db"), "there is no production record at"},
  };
  // Each fault must end with status 2 and exactly one line of output, the message naming it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
  EXPECT_TRUE(Untouched());
}

TEST_F(RecordTest, AskedLabelsAreTakenAsAScannerTypesThem) {
  const std::string url = "sqlite:" + Temp("line.db");
  // The third argument is a shell prefix: printf feeds the two labels, the first ended by CRLF and
  // the second by LF, and they are taken in port order, A17 for COM1 and A18 for COM2.
  const CliRun run = Cli(ports_.Path(),
                         "write-memory --ports COM1,COM2 --pace-ms 1 --ask-label --record-to " +
                             url + " " + Temp("image.hex"),
                         "printf 'A17\\r\\nA18\\n' | ");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("label of the module on COM1: "), std::string::npos) << run.output;
  std::unique_ptr<RecordStore> store = OpenStore(url);
  ASSERT_TRUE(store);
  EXPECT_EQ(RecordedBytes(*store, "written_bytes", "A17"), image_);
  EXPECT_EQ(RecordedBytes(*store, "written_bytes", "A18"), image_);
  // No label to read: nothing is worked.
  const CliRun none =
      Cli(ports_.Path(),
          "write-memory --port COM3 --ask-label --record-to " + url + " " + Temp("image.hex"),
          "true | ");
  EXPECT_EQ(none.status, 2) << none.output;
  EXPECT_TRUE(Module(3).Received().empty());
}

// History over a record of known rows: two stations, three days, a module
// worked twice.
TEST_F(RecordTest, HistoryAnswersByLabelStationDayAndYield) {
  const std::string url = "sqlite:" + Temp("line.db");
  {
    std::unique_ptr<RecordStore> store = OpenStore(url);
    ASSERT_TRUE(store);
    const struct {
      const char* run;
      const char* station;
      const char* ended;
      const char* label;
      const char* result;
      const char* source;
    } rows[] = {
        {"r1", "S1", "2026-11-30T23:59:59Z", "A16", "ok", "old.json"},
        {"r2", "S1", "2026-12-01T08:00:00Z", "A17", "no-answer", "golden.json"},
        {"r3", "S2", "2026-12-01T09:00:00Z", "A18", "ok", "golden.json"},
        {"r4", "S1", "2026-12-02T10:00:00Z", "A17", "ok", "golden.json"},
        {"r4", "S1", "2026-12-02T10:00:00Z", "A19", "differ", "golden.json"},
    };
    // Rows go in through AddModule directly; r4 appears twice, so two modules share one run.
    for (const auto& r : rows) {
      RecordRun run{r.run, r.station, "", "apply", "--port COM1", "daxo-cli", r.ended, r.ended, 0};
      RecordModule m;
      m.port = "COM1";
      m.label = r.label;
      m.result = r.result;
      m.started = m.ended = r.ended;
      m.sourceName = r.source;
      ASSERT_EQ(store->AddModule(run, m), "");
    }
  }
  // Worked yields: all 5 modules, 3 ok, is 60.0%; S1 has r1, r2 and two r4 rows, 2 ok, 50.0%;
  // --since 2026-12-01 drops r1 at 23:59:59 on 30 November, leaving two modules on each day; S1's
  // golden.json has 3 modules with one ok, 33.3%.
  const struct {
    std::string args;
    int status;
    std::string output;  // standard output, whole
  } cases[] = {
      {"--label A17 --csv", 0,
       "ended,station,port,label,result,confirmed,verified,of,source,message\r\n"
       "2026-12-01T08:00:00Z,S1,COM1,A17,no-answer,,,,golden.json,\r\n"
       "2026-12-02T10:00:00Z,S1,COM1,A17,ok,,,,golden.json,\r\n"},
      {"--since 2026-12-01 --station S2 --csv", 0,
       "ended,station,port,label,result,confirmed,verified,of,source,message\r\n"
       "2026-12-01T09:00:00Z,S2,COM1,A18,ok,,,,golden.json,\r\n"},
      {"--label A99", 1, ""},
      {"--yield", 0, "all  modules  ok  yield\nall  5        3   60.0%\n"},
      {"--yield --by station --csv", 0,
       "station,modules,ok,yield\r\nS1,4,2,50.0%\r\nS2,1,1,100.0%\r\n"},
      {"--yield --by day --since 2026-12-01 --csv", 0,
       "day,modules,ok,yield\r\n2026-12-01,2,1,50.0%\r\n2026-12-02,2,1,50.0%\r\n"},
      {"--yield --by profile --station S1 --csv", 0,
       "profile,modules,ok,yield\r\ngolden.json,3,1,33.3%\r\nold.json,1,1,100.0%\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // CliStdout takes only standard output, so for A99, which has no rows, the output must be
    // empty while the status is 1.
    const CliRun run = CliStdout(ports_.Path(), "history --record-to " + url + " " + c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.output);
  }
  // JSON: events of the schema, a record per module run, the result last.
  for (const auto& [args, rows] :
       {std::pair<const char*, int>{"--label A17", 2}, {"--yield --by day", 3}}) {
    const CliRun run =
        CliStdout(ports_.Path(), "history --json --record-to " + url + " " + std::string(args));
    EXPECT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    int events = 0;
    // The increment counts every line, each of which must pass the schema check.
    for (std::string line; std::getline(lines, line); ++events)
      EXPECT_EQ(cli_schema::CheckCliEvent(line), "");
    EXPECT_EQ(events, rows + 1) << run.output;
  }
}

}  // namespace
