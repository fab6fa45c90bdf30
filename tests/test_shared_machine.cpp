// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a machine others use too: ports released for the next
// user, the settings file's special files left as they are, code loaded
// only from where it belongs, reports that lose no rows.
//
// The suite runs as root in CI; a fault that only an ordinary user meets
// is tried as one (AsOrdinaryUser: user 65534 through setpriv).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_station_report.h"
#include "cli_run.h"
#include "common/whole_file.h"
#include "file_text.h"
#include "serial/serial_device.h"
#include "serial/settings_store.h"
#include "special_files.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

// What a command line starts with to run as an ordinary user: nothing for
// one already, setpriv for root.
std::string AsOrdinaryUser() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// Opens a path so that an ordinary user can reach it (a test folder is 0700).
void OpenToEveryone(const std::string& path, mode_t mode) { ::chmod(path.c_str(), mode); }

TEST(SharedMachineTest, APortClosedByTheProgramOpensAgainForAnOrdinaryUser) {
  VirtualModule module;  // holds its side of the line for the whole test
  TempDir ports;
  ASSERT_EQ(::symlink(module.PortPath().c_str(), (ports.Path() + "/COM1").c_str()), 0);
  OpenToEveryone(ports.Path(), 0755);
  OpenToEveryone(module.PortPath(), 0666);

  // In this process: exclusive while open, and the flag gone after the close.
  const int watcher = ::open(module.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(watcher, 0);
  auto exclusive = [&] {
    int flag = -1;
    EXPECT_EQ(::ioctl(watcher, TIOCGEXCL, &flag), 0);
    return flag;
  };
  {
    std::string why;
    auto device = SerialDevice::Open(module.PortPath(), &why, nullptr);
    ASSERT_TRUE(device) << why;
    EXPECT_EQ(exclusive(), 1);
  }
  EXPECT_EQ(exclusive(), 0);
  ::close(watcher);

  // An ordinary user's run after another's (the virtual module still holds
  // the line): each opens the port. The user runs a copy of the program in
  // a folder it may reach: the build folder may be private (a checkout in a
  // folder of mode 0700).
  TempDir programs;
  OpenToEveryone(programs.Path(), 0755);
  const std::string program = programs.Path() + "/daxo-cli";
  std::filesystem::copy_file(DAXO_CLI, program);
  OpenToEveryone(program, 0755);
  for (int run = 1; run <= 2; ++run) {
    const CliRun cli = CliAt(program, ports.Path(), "send --port COM1 QX_CMD#T3", AsOrdinaryUser());
    EXPECT_EQ(cli.status, 0) << "run " << run << ": " << cli.output;
  }
}

// Runs `work` on a thread of its own; if it has not ended after a generous
// bound (it waits on the FIFO), a writer's open and close releases it, and
// false says it had to.
bool EndsWithoutAWriter(const std::string& fifo, const std::function<void()>& work) {
  std::packaged_task<void()> task(work);
  auto done = task.get_future();
  std::thread thread(std::move(task));
  const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    done.wait_for(std::chrono::milliseconds(100));
  }
  thread.join();
  return ended;
}

TEST(SharedMachineTest, TheSettingsFileNeverReplacesAndNeverWaitsOnASpecialFile) {
  TempDir home;
  ScopedEnv xdg("XDG_CONFIG_HOME", home.Path());
  ASSERT_EQ(::mkdir((home.Path() + "/DAXO").c_str(), 0755), 0);
  const std::string file = PortSettingsStore::FilePath();

  // A link to a device: written in place, the device and the link stay.
  // (Making a device needs root; otherwise the machine's /dev/null serves,
  // which an ordinary user cannot replace anyway.)
  std::string device = home.Path() + "/null";
  if (!MakeNullDevice(device)) device = "/dev/null";
  ASSERT_EQ(::symlink(device.c_str(), file.c_str()), 0);
  const FileIdentity deviceBefore = IdentityOf(device), linkBefore = IdentityOf(file);
  {
    PortSettingsStore store("");
    EXPECT_EQ(store.ReadString("Com"), "");
    EXPECT_EQ(store.WriteAll({{"Com", "COM1"}, {"Done", "1"}}), "");
  }
  EXPECT_EQ(IdentityOf(device), deviceBefore);
  EXPECT_EQ(IdentityOf(file), linkBefore);
  ::unlink(file.c_str());

  // A FIFO: read as nothing stored, without waiting for a writer; a save is
  // refused with the reason and the FIFO stays.
  ASSERT_TRUE(MakeFifo(file));
  const FileIdentity fifoBefore = IdentityOf(file);
  std::string read = "unread", why;
  EXPECT_TRUE(EndsWithoutAWriter(file, [&] {
    PortSettingsStore store("");
    read = store.ReadString("Com");
    why = store.WriteAll({{"Com", "COM1"}});
  }));
  EXPECT_EQ(read, "");
  EXPECT_NE(why.find("a FIFO (named pipe)"), std::string::npos) << why;
  EXPECT_EQ(IdentityOf(file), fifoBefore);
  ::unlink(file.c_str());

  // A regular file is still read and kept, also across two stores.
  PortSettingsStore("RS232_1").WriteAll({{"Com", "COM5"}});
  PortSettingsStore("RS232_2").WriteAll({{"Com", "COM6"}});
  EXPECT_EQ(PortSettingsStore("RS232_1").ReadString("Com"), "COM5");
  EXPECT_EQ(PortSettingsStore("RS232_2").ReadString("Com"), "COM6");
}

// The output of a shell command line, standard error with it.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ::pclose(pipe);
  return text;
}

// The names in a folder that begin with a dot: a save's temporary files.
std::vector<std::string> HiddenIn(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

// Every ELF program and library the build made, with its run path entries:
// none is empty (the loader's current folder) or relative; $ORIGIN is
// where the file itself is.
TEST(SharedMachineTest, NoBuiltProgramOrLibraryLoadsFromTheCurrentFolder) {
  size_t checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DAXO_BUILD_TREE)) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.find("/CMakeFiles/") != std::string::npos) continue;
    const std::string name = entry.path().filename().string();
    const bool library = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
    if (!library && (entry.status().permissions() & std::filesystem::perms::owner_exec) ==
                        std::filesystem::perms::none)
      continue;
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    if (!file.read(magic, 4) || std::string(magic, 4) !=
                                    "\x7f"
                                    "ELF")
      continue;
    ++checked;
    const std::string dynamic = Output("readelf -d '" + path + "'");
    for (const char* kind : {"(RUNPATH)", "(RPATH)"}) {
      const size_t at = dynamic.find(kind);
      if (at == std::string::npos) continue;
      const size_t open = dynamic.find('[', at), close = dynamic.find(']', open);
      ASSERT_NE(close, std::string::npos) << path << ": " << dynamic;
      const std::string list = dynamic.substr(open + 1, close - open - 1) + ":";
      size_t from = 0;
      for (size_t colon; (colon = list.find(':', from)) != std::string::npos; from = colon + 1) {
        const std::string item = list.substr(from, colon - from);
        EXPECT_TRUE(item.rfind('/', 0) == 0 || item.rfind("$ORIGIN", 0) == 0 ||
                    item.rfind("${ORIGIN}", 0) == 0)
            << path << " runs with the entry '" << item << "' in [" << list << "]";
      }
    }
  }
  EXPECT_GE(checked, 5u);  // the programs, the suites and the two tool libraries
}

// daxo-cli installed into a folder of its own: its port library is taken
// only from beside it, and only when it is fit to load.
TEST(SharedMachineTest, AnInstalledProgramLoadsOnlyAFitLibraryFromBesideItself) {
  TempDir prefix, ports;
  VirtualModule module;
  ASSERT_EQ(::symlink(module.PortPath().c_str(), (ports.Path() + "/COM1").c_str()), 0);
  ASSERT_EQ(Output("'" DAXO_CMAKE "' --install '" DAXO_BUILD_TREE "' --prefix '" + prefix.Path() +
                   "' >/dev/null; echo $?"),
            "0\n");
  std::string library;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.Path()))
    if (entry.path().filename() == "libdaxo_port_usb.so") library = entry.path().string();
  ASSERT_NE(library, "");
  const std::string original = FileText(library);
  auto ports_ = [&] {
    return Output("env DAXO_PORT_DIR='" + ports.Path() + "' DAXO_NO_DEFAULT_PORTS=1 '" +
                  prefix.Path() + "/bin/daxo-cli' ports; echo exit=$?");
  };
  struct Case {
    const char* name;
    std::function<bool()> damage;  // false: this user cannot make the case
    std::string said;              // "" for none: the details were read
  } cases[] = {
      {"beside the program", [] { return true; }, ""},
      {"missing (the build tree's is not taken)", [&] { return ::unlink(library.c_str()) == 0; },
       "libdaxo_port_usb.so was not found in " + library.substr(0, library.rfind('/')) + ")"},
      {"writable by the group", [&] { return ::chmod(library.c_str(), 0775) == 0; },
       library + " is writable by other users"},
      {"another user's",
       [&] { return ::geteuid() == 0 && ::chown(library.c_str(), 65534, 65534) == 0; },
       library + " belongs to another user (uid 65534)"},
      {"cut short", [&] { return ::truncate(library.c_str(), original.size() / 2) == 0; },
       library + " is cut short: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(library.c_str());
    std::ofstream(library, std::ios::binary) << original;
    ::chmod(library.c_str(), 0755);
    if (!c.damage()) {
      std::printf("(not tried as this user: a library %s)\n", c.name);
      continue;
    }
    const std::string out = ports_();
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;  // no SIGBUS
    EXPECT_NE(out.find("COM1"), std::string::npos) << out;
    if (c.said.empty()) {
      EXPECT_EQ(out.find("no USB details"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find("(no USB details: " + c.said), std::string::npos) << out;
    }
    EXPECT_EQ(out.find(DAXO_BUILD_TREE), std::string::npos) << out;
  }
}

class SharedStationTest : public ::testing::Test {
 protected:
  // COM1 ... COMn, each its own virtual module.
  void AddModules(int n, const ModuleOptions& options = {}) {
    for (int i = 1; i <= n; ++i) {
      modules_.push_back(std::make_unique<VirtualModule>(options));
      ::symlink(modules_.back()->PortPath().c_str(),
                (ports_.Path() + "/COM" + std::to_string(modules_.size())).c_str());
    }
  }
  std::string Temp(const std::string& name) const { return files_.Path() + "/" + name; }
  TempDir ports_, files_;
  std::vector<std::unique_ptr<VirtualModule>> modules_;
};

// Runs that end together each add their row to one report: none is lost.
TEST_F(SharedStationTest, ManyRunsEndingTogetherLoseNoRow) {
  constexpr int kModules = 8, kRounds = 3;
  AddModules(kModules);
  const std::string report = Temp("station.csv");
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (int i = 1; i <= kModules; ++i)
      runs.push_back(std::make_unique<CliProcess>(
          ports_.Path(), std::vector<std::string>{"send", "--port", "COM" + std::to_string(i),
                                                  "--report", report, "QX_CMD#T3"}));
    for (auto& run : runs) {
      const CliRun ended = run->Wait();
      EXPECT_EQ(ended.status, 0) << ended.output;
    }
  }
  const std::string text = FileText(report);
  EXPECT_EQ(text.rfind(std::string(kStationHeader) + "\r\n", 0), 0u) << text;
  std::multiset<std::string> ports;
  for (size_t at = text.find("\r\n") + 2; at < text.size(); at = text.find("\r\n", at) + 2)
    ports.insert(text.substr(at, text.find(',', at) - at));
  EXPECT_EQ(ports.size(), static_cast<size_t>(kModules * kRounds)) << text;
  for (int i = 1; i <= kModules; ++i)
    EXPECT_EQ(ports.count("COM" + std::to_string(i)), static_cast<size_t>(kRounds)) << text;
  EXPECT_TRUE(HiddenIn(files_.Path()).empty());
}

// Standard output as the file: written where the descriptor stands (the
// end of an appended file), never replacing the file it leads to.
TEST_F(SharedStationTest, AnOutputOntoStandardOutputIsAppendedNotReplaced) {
  AddModules(1);
  for (const char* name : {"/dev/stdout", "-"}) {
    SCOPED_TRACE(name);
    const std::string log = Temp("log.txt");
    std::ofstream(log) << "earlier line\n";
    const CliRun run =
        Cli(ports_.Path(),
            std::string("read-memory --port COM1 --from 0 --to 3 -o ") + name + " >>'" + log + "'",
            "", "2>/dev/null");
    EXPECT_EQ(run.status, 0);
    const std::string text = FileText(log);
    EXPECT_EQ(text.rfind("earlier line\n:04000000", 0), 0u) << text;
    EXPECT_NE(text.find(":00000001FF"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(Temp("-")));
  }
}

// A hang-up stops as SIGTERM does, a reader that went away (SIGPIPE) does
// not end the run mid-command: the command in flight ends, the run stops,
// and no temporary file is left behind.
TEST_F(SharedStationTest, HangUpAndABrokenPipeStopAfterTheCommandInFlight) {
  ModuleOptions paced;
  paced.baud = 19200;
  AddModules(2, paced);
  {
    CliProcess cli(ports_.Path(), {"read-memory", "--port", "COM1", "-o", Temp("hup.hex"),
                                   "--report", Temp("hup.csv")});
    ASSERT_TRUE(modules_[0]->WaitForCommands(3, std::chrono::seconds(20)));
    cli.Interrupt(SIGHUP);
    const CliRun run = cli.Wait();
    EXPECT_EQ(run.status, 128 + SIGHUP) << run.output;
    EXPECT_NE(run.output.find("interrupted by SIGHUP"), std::string::npos) << run.output;
    const std::string received = modules_[0]->Received();
    EXPECT_EQ(received.substr(received.size() - 3), "ACK");
    EXPECT_NE(FileText(Temp("hup.csv")).find("\r\nCOM1,"), std::string::npos);
  }
  {
    // bash, for the status of the program rather than of head.
    const std::string script = Temp("pipe.sh");
    std::ofstream(script) << "env DAXO_PORT_DIR='" << ports_.Path()
                          << "' DAXO_NO_DEFAULT_PORTS=1 '" DAXO_CLI "' read-memory --port COM2 "
                          << "--json -o '" << Temp("pipe.hex") << "' 2>/dev/null | head -n 1 "
                          << ">/dev/null\necho \"status=${PIPESTATUS[0]}\"\n";
    EXPECT_EQ(Output("bash '" + script + "'"), "status=" + std::to_string(128 + SIGPIPE) + "\n");
    EXPECT_LT(modules_[1]->Commands().size(), 256u);
    const std::string received = modules_[1]->Received();
    EXPECT_EQ(received.substr(received.size() - 3), "ACK");
  }
  EXPECT_TRUE(HiddenIn(files_.Path()).empty());
}

// In a station run a lost line is said with its port, words and JSON
// alike (standard error), once, and the other module goes on.
TEST_F(SharedStationTest, ALostLineInAStationRunNamesItsPort) {
  std::ofstream image(Temp("many.hex"));
  for (int a = 0; a < 0x40; a += 0x10) {
    char record[64];
    int sum = 0x10 + a;
    std::string data;
    for (int i = 0; i < 0x10; ++i) {
      data += "11";
      sum += 0x11;
    }
    std::snprintf(record, sizeof record, ":1000%02X00%s%02X\n", a, data.c_str(), (-sum) & 0xFF);
    image << record;
  }
  image << ":00000001FF\n";
  image.close();
  for (const char* json : {"", " --json"}) {
    SCOPED_TRACE(*json ? "JSON" : "words");
    AddModules(2);  // a fresh pair: the lost one does not come back
    VirtualModule& going = *modules_.back();
    VirtualModule& staying = *modules_[modules_.size() - 2];
    const std::string staysOn = "COM" + std::to_string(modules_.size() - 1),
                      goesOn = "COM" + std::to_string(modules_.size());
    CliRun run;
    std::thread cli([&] {
      run = Cli(ports_.Path(), "write-memory --ports " + staysOn + "," + goesOn + " --pace-ms 5" +
                                   json + " " + Temp("many.hex"));
    });
    const bool started = going.WaitForCommands(5, std::chrono::seconds(20));
    if (started) going.HangUp();
    cli.join();
    ASSERT_TRUE(started) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string said = "daxo-cli: " + goesOn + ": the port lost its line: ";
    EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(said), run.output.rfind(said)) << run.output;
    EXPECT_EQ(run.output.find("daxo-cli: the port lost its line"), std::string::npos) << run.output;
    EXPECT_EQ(staying.Commands().size(), 0x40u);
  }
}

// The report's module cell is one line of the module's answer, at most 80
// bytes, and empty when no line end came (a stream, not an answer).
TEST_F(SharedStationTest, TheModuleCellIsOneShortLine) {
  const struct {
    const char* name;
    std::string version;  // what the module answers to the version question
    std::string cell;
  } cases[] = {
      {"a long line", std::string(200, 'v') + "\r\n", std::string(80, 'v')},
      {"a stream without a line end", std::string(3000, 's'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleOptions options;
    options.version = c.version;
    AddModules(1, options);
    const std::string port = "COM" + std::to_string(modules_.size());
    const std::string report = Temp(port + ".csv");
    const CliRun run =
        Cli(ports_.Path(), "send --port " + port + " --report '" + report + "' QX_CMD#C7");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string text = FileText(report);
    const size_t row = text.find("\r\n" + port + ",");
    ASSERT_NE(row, std::string::npos) << text;
    std::vector<std::string> fields;
    std::string field;
    for (size_t at = row + 2; at < text.size() && text[at] != '\r'; ++at) {
      if (text[at] == ',') {
        fields.push_back(field);
        field.clear();
      } else {
        field += text[at];
      }
    }
    ASSERT_GE(fields.size(), 4u) << text;
    EXPECT_EQ(fields[3], c.cell);
  }
}

// Faults in the report's name are found before any module is worked, and
// a report some programs begin with a byte-order mark, or /dev/null, is
// taken.
TEST_F(SharedStationTest, TheReportsNameIsCheckedFirstAndOddButGoodReportsAreTaken) {
  AddModules(1);
  const struct {
    std::string args;
    std::string said;
  } refused[] = {
      {"--report '' QX_CMD#C7", "--report needs a file name"},
      {"--report '" + Temp("same.json") + "' -o '" + Temp("same.json") + "'",
       "-o and --report name the same file"},
  };
  for (const auto& c : refused) {
    const std::string command = c.args.find("-o") != std::string::npos ? "save-profile" : "send";
    const CliRun run = Cli(ports_.Path(), command + " --port COM1 " + c.args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_TRUE(modules_[0]->Received().empty()) << c.args;
  }

  const std::string marked = Temp("marked.csv");
  std::ofstream(marked, std::ios::binary) << "\xEF\xBB\xBF" << kStationHeader << "\r\n";
  for (const std::string& report : {marked, std::string("/dev/null")}) {
    const CliRun run = Cli(ports_.Path(), "send --port COM1 --report " + report + " QX_CMD#C7");
    EXPECT_EQ(run.status, 0) << run.output;
  }
  const std::string text = FileText(marked);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF" + std::string(kStationHeader) + "\r\nCOM1,", 0), 0u) << text;
}

// For one scope, this process acts as user 65534 (root's saved user id
// brings root back), in group 65534 and the extra group `group`.
class ActingAs {
 public:
  explicit ActingAs(gid_t group) : groups_(static_cast<size_t>(::getgroups(0, nullptr))) {
    groups_.resize(
        static_cast<size_t>(::getgroups(static_cast<int>(groups_.size()), groups_.data())));
    const gid_t acting[] = {group};
    ok_ = ::setgroups(1, acting) == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~ActingAs() {
    [[maybe_unused]] const int a = ::seteuid(0), b = ::setegid(0),
                               c = ::setgroups(groups_.size(), groups_.data());
  }
  bool Ok() const { return ok_; }

 private:
  std::vector<gid_t> groups_;
  bool ok_ = false;
};

// What a save does to a file's protection, as an ordinary user: a file the
// user may not write is refused, the group is kept, and a file the user may
// write in a folder the user may not is written in place. Root (the suite
// in CI) tries it as user 65534; an ordinary user tries what needs no
// second user.
TEST(SharedMachineFilesTest, ASaveKeepsTheFilesProtection) {
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();
  const gid_t group = 100;  // "users": a group the acting user is in
  TempDir dir;
  const std::string open = dir.Path() + "/open", shut = dir.Path() + "/shut";
  ::mkdir(open.c_str(), 0777);
  ::chmod(open.c_str(), 0777);
  ::mkdir(shut.c_str(), 0755);
  ::chmod(dir.Path().c_str(), 0755);
  const std::string readOnly = open + "/read-only.json", grouped = open + "/grouped.json",
                    inShut = shut + "/in-place.json";
  for (const std::string& file : {readOnly, grouped, inShut}) std::ofstream(file) << "old";
  if (root) {
    ::chown(readOnly.c_str(), user, user);
    ::chown(grouped.c_str(), 0, group);  // root's, for the group to write
    ::chown(inShut.c_str(), user, user);
  }
  ::chmod(readOnly.c_str(), 0444);
  ::chmod(grouped.c_str(), 0660);
  ::chmod(inShut.c_str(), 0644);
  if (root) {
    ::chown(shut.c_str(), 0, 0);
  } else {
    ::chmod(shut.c_str(), 0555);
  }
  struct stat before;
  ASSERT_EQ(::stat(inShut.c_str(), &before), 0);
  std::string readOnlyWhy, groupedWhy, inShutWhy;
  {
    std::unique_ptr<ActingAs> acting;
    if (root) {
      acting = std::make_unique<ActingAs>(group);
      ASSERT_TRUE(acting->Ok());
    }
    readOnlyWhy = WriteWholeFile(readOnly, "new");
    groupedWhy = WriteWholeFile(grouped, "new");
    inShutWhy = WriteWholeFile(inShut, "new");
  }
  ::chmod(shut.c_str(), 0755);
  EXPECT_NE(readOnlyWhy.find("read-only"), std::string::npos) << readOnlyWhy;
  EXPECT_EQ(FileText(readOnly), "old");
  EXPECT_EQ(groupedWhy, "");
  struct stat after;
  ASSERT_EQ(::stat(grouped.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  if (root) {
    EXPECT_EQ(after.st_gid, group);
  } else {
    std::printf("(the group kept by a save is tried as root only)\n");
  }
  EXPECT_EQ(inShutWhy, "");
  EXPECT_EQ(FileText(inShut), "new");
  ASSERT_EQ(::stat(inShut.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// In a sticky folder everyone may write, a link of another user's is not
// followed (root would replace what it points to); the user's own is.
TEST(SharedMachineFilesTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  TempDir shared, elsewhere;
  ::chmod(shared.Path().c_str(), 01777);
  const std::string target = elsewhere.Path() + "/target.json";
  std::ofstream(target) << "old";
  const std::string own = shared.Path() + "/own.json", other = shared.Path() + "/other.json";
  ASSERT_EQ(::symlink(target.c_str(), own.c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), other.c_str()), 0);
  if (::geteuid() == 0 && ::lchown(other.c_str(), 65534, 65534) == 0) {
    const std::string why = WriteWholeFile(other, "planted");
    EXPECT_NE(why.find("is a link of another user's in a shared folder"), std::string::npos) << why;
    EXPECT_EQ(FileText(target), "old");
  } else {
    std::printf("(a link of another user's is made as root only)\n");
  }
  EXPECT_EQ(WriteWholeFile(own, "mine"), "");
  EXPECT_EQ(FileText(target), "mine");
}

}  // namespace
