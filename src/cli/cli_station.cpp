// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_station.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/cli_codes.h"
#include "cli/cli_commands.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_output.h"
#include "cli/cli_record.h"
#include "cli/cli_session.h"
#include "cli/cli_station_report.h"
#include "common/main_thread_queue.h"
#include "production/result_text.h"
#include "record/record_store.h"
#include "serial/port_info.h"

bool CliPorts(const CliOptions& options, std::vector<std::string>* ports, std::string* fault) {
  std::vector<std::string> names = options.Values("--port");
  for (const std::string& list : options.Values("--ports")) {
    std::istringstream in(list + ",");  // a last empty name is seen too
    for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  }
  for (const std::string& name : names) {
    if (name.empty()) {
      *fault = "--ports takes COM names split by commas, such as --ports COM5,COM6";
      return false;
    }
    if (std::count(names.begin(), names.end(), name) > 1) {
      *fault = ShownLine(name) + " is named twice: each port takes one module";
      return false;
    }
  }
  *ports = names;
  return true;
}

bool IsStationRun(const CliOptions& options, const std::vector<std::string>& ports) {
  // The record's own options too: a station run checks them.
  return ports.size() > 1 || options.Has("--report") || NamesTheRecord(options);
}

CliOptions OptionsForPort(const CliOptions& options, const std::string& port) {
  CliOptions own = options;
  own.values.erase("--ports");
  own.given.erase("--ports");
  for (const char* station : {"--report", "--record-to", "--labels"}) {
    own.values.erase(station);
    own.given.erase(station);
  }
  own.values["--port"] = port;
  own.given["--port"] = {port};
  if (own.Has("-o")) {
    std::string& name = own.values["-o"];
    for (size_t at; (at = name.find("{port}")) != std::string::npos;) name.replace(at, 6, port);
    own.given["-o"] = {name};
  }
  return own;
}

namespace {

// What one module came to.
struct ModuleEnd {
  int status = -1;  // its exit status, as a run on it alone would end
  QJsonObject counts;
  std::string stopped;   // the stop code, "" when it did not stop early
  std::string fault;     // the first fault in words
  std::string version;   // the module's version text, when asked
  PortDescription port;  // as it was when it opened: an unplugged adapter is gone after the run
  double seconds = 0;
  RecordedModule recorded;  // for the production record
  bool Ok() const { return status == 0; }
};

// The code a report names a module's result by: "ok", why it stopped, or
// what went wrong in a run that went to its end.
std::string ResultCode(const ModuleEnd& end) {
  if (end.Ok()) return "ok";
  if (!end.stopped.empty()) return end.stopped;
  if (!end.counts["differ"].toArray().isEmpty()) return "differ";
  const QJsonArray notConfirmed = end.counts["notConfirmed"].toArray();
  if (!notConfirmed.isEmpty()) return notConfirmed.first()["why"].toString().toStdString();
  return "failed";
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

std::string Count(const QJsonObject& counts, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (counts.contains(key)) return std::to_string(counts[key].toInt());
  return "";
}

// The output every module's report goes to. Lines and events are written
// whole under one lock, each naming its port; on a terminal (words, not
// JSON) a board of one line per module stands below them on standard
// error and is drawn again after every change.
class StationOutput {
 public:
  StationOutput(const std::vector<std::string>& ports, bool json)
      : ports_(ports),
        json_(json),
        board_(!json && ::isatty(STDERR_FILENO) == 1),
        states_(ports.size()) {
    for (size_t i = 0; i < ports.size(); ++i) states_[i] = "waiting";
    std::lock_guard<std::mutex> lock(mutex_);
    Draw();
  }

  void Line(size_t module, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    Erase();
    std::printf("%s: %s\n", ports_[module].c_str(), line.c_str());
    std::fflush(stdout);
    Draw();
  }

  void Message(size_t module, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    Erase();
    std::fprintf(stderr, "daxo-cli: %s: %s\n", ports_[module].c_str(), text.c_str());
    Draw();
  }

  void Event(size_t module, QJsonObject event) {
    event["port"] = QString::fromStdString(ports_[module]);
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf("%s\n", EventLine(event).c_str());
    std::fflush(stdout);
  }

  void Progress(size_t module, const std::string& stage, int done, int total) {
    if (json_ || total <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!board_) {  // plain lines: each stage once, when it is through
      if (done >= total)
        std::fprintf(stderr, "%s: %s %d/%d\n", ports_[module].c_str(), stage.c_str(), done, total);
      return;
    }
    constexpr int kWidth = 20;
    const int filled = kWidth * std::min(done, total) / total;
    char text[96];
    std::snprintf(text, sizeof text, "%-6s [%s%s] %d/%d", stage.c_str(),
                  std::string(filled, '#').c_str(), std::string(kWidth - filled, ' ').c_str(), done,
                  total);
    states_[module] = text;
    Erase();
    Draw();
  }

  void State(size_t module, const std::string& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    states_[module] = state;
    Erase();
    Draw();
  }

  // The board goes: every module's end is a line above it by now, and the
  // summary follows.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    Erase();
    board_ = false;
  }

 private:
  // Called with the lock held.
  void Draw() {
    if (!board_) return;
    size_t width = 0;
    for (const std::string& port : ports_) width = std::max(width, port.size());
    for (size_t i = 0; i < ports_.size(); ++i) {
      std::string port = ports_[i];
      port.resize(width, ' ');
      std::fprintf(stderr, "\r\033[K%s  %s\n", port.c_str(), states_[i].c_str());
    }
    drawn_ = ports_.size();
  }
  void Erase() {
    if (!board_ || drawn_ == 0) return;
    std::fprintf(stderr, "\033[%zuA\r\033[J", drawn_);
    drawn_ = 0;
  }

  std::mutex mutex_;
  const std::vector<std::string> ports_;
  const bool json_;
  bool board_;
  std::vector<std::string> states_;
  size_t drawn_ = 0;
};

// One module's view of the station's output.
class PortOutput final : public CliOutput {
 public:
  PortOutput(StationOutput& station, size_t module) : station_(station), module_(module) {}
  void Line(const std::string& line) override { station_.Line(module_, line); }
  void Message(const std::string& text) override { station_.Message(module_, text); }
  void Event(const QJsonObject& event) override { station_.Event(module_, event); }
  void Progress(const std::string& stage, int done, int total) override {
    station_.Progress(module_, stage, done, total);
  }
  void EndProgress() override {}

 private:
  StationOutput& station_;
  size_t module_;
};

// Where an interrupt reaches the modules' threads: each publishes its
// session and a queue living on its thread while it works, and the main
// thread posts the interrupt to that queue, so the session hears it on its
// own thread.
class InterruptRelay {
 public:
  explicit InterruptRelay(size_t modules) : slots_(modules) {}

  // On a module's thread, before its work; false when the run was already interrupted.
  bool Join(size_t module, MainThreadQueue* anchor, CliSession* session) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[module] = {anchor, session};
    return !interrupted_;
  }
  // On a module's thread, after its work and before the anchor goes.
  void Leave(size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[module] = {};
  }
  // Main thread.
  void Interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    for (const Slot& slot : slots_) {
      if (!slot.anchor) continue;
      CliSession* session = slot.session;
      slot.anchor->Post([session] { session->Interrupt(); });
    }
  }

 private:
  struct Slot {
    MainThreadQueue* anchor = nullptr;  // lives on the module's thread
    CliSession* session = nullptr;
  };
  std::mutex mutex_;
  std::vector<Slot> slots_;
  bool interrupted_ = false;
};

// One module's whole run, on its own thread.
ModuleEnd WorkOn(const CliOptions& options, size_t module, bool askVersion, StationOutput& station,
                 InterruptRelay& relay) {
  QElapsedTimer clock;
  clock.start();
  PortOutput output(station, module);
  CliSession session(options, &output);
  MainThreadQueue anchor(nullptr);  // built here: what is posted to it runs on this thread
  ModuleEnd end;
  end.recorded.started = RecordTimeNow();
  if (!relay.Join(module, &anchor, &session)) session.Interrupt();
  end.status = session.CheckOptions();
  if (end.status == 0 && !session.Interrupted()) {
    station.State(module, "started");
    if (askVersion) end.version = session.AskVersion();
    end.status = RunCommand(session, options);
  } else if (end.status == 0) {
    session.Report().Stopped(stop_code::kInterrupted);
    end.status = 1;
  }
  relay.Leave(module);
  if (session.Interrupted()) session.Report().Stopped(stop_code::kInterrupted);
  end.counts = session.Report().Counts();
  end.stopped = session.Report().StopCode();
  end.fault = session.Report().Fault();
  end.port = session.OpenedPort();
  end.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  end.recorded.ended = RecordTimeNow();
  end.recorded.seconds = end.seconds;
  end.recorded.written = session.WrittenBytes();
  end.recorded.read = session.ReadBytes();
  return end;
}

// A module's end: a "module" event, or its line in words.
void SayModuleEnd(StationOutput& station, size_t module, const ModuleEnd& end, bool json,
                  bool askedVersion) {
  const std::string line = (end.Ok() ? "ok in " : "failed after ") + Seconds(end.seconds) + " s";
  // The board shows why while the others go on; the lines above already say it.
  station.State(module, end.Ok() || end.fault.empty() ? line : line + ": " + ShownLine(end.fault));
  if (!json) return station.Line(module, line);
  QJsonObject event = end.counts;
  event["event"] = "module";
  event["ok"] = end.Ok();
  event["exitStatus"] = end.status;
  event["stopped"] =
      end.stopped.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(end.stopped));
  event["result"] = QString::fromStdString(ResultCode(end));
  event["seconds"] = end.seconds;
  if (askedVersion)
    event["version"] =
        end.version.empty() ? QJsonValue() : QJsonValue(QString::fromLatin1(end.version.c_str()));
  station.Event(module, event);
}

// "3 of 4 modules ok; COM6: 0x02 not confirmed (no answer)"
std::string Summary(const std::vector<std::string>& ports, const std::vector<ModuleEnd>& ends) {
  size_t ok = 0;
  std::string faults;
  for (size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].Ok()) {
      ++ok;
      continue;
    }
    faults += "; " + ports[i] + ": " +
              (ends[i].fault.empty() ? ResultCode(ends[i]) : ShownLine(ends[i].fault));
  }
  return std::to_string(ok) + " of " + std::to_string(ends.size()) +
         (ends.size() == 1 ? " module ok" : " modules ok") + faults;
}

// True when two names lead to one file (or are the same name).
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  // (Where the system gives no file numbers, st_ino is 0: only the names count.)
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino != 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

StationRow RowOf(const std::string& port, const ModuleEnd& end) {
  // A port that never opened is described as it is now.
  const PortDescription description = end.port.device.empty() ? DescribePort(port) : end.port;
  // The version text is the module's bytes: control bytes shown as <0D>,
  // the others taken as Latin-1, so the file stays UTF-8.
  const std::string module =
      QString::fromLatin1(ShownLine(end.version).c_str()).toUtf8().toStdString();
  return {port,
          description.device,
          description.serialNumber,
          module,
          ResultCode(end),
          Count(end.counts, {"confirmed", "bytesRead", "validChannels"}),
          Count(end.counts, {"verified"}),
          Count(end.counts, {"of"}),
          Seconds(end.seconds),
          end.Ok() ? "" : ShownLine(end.fault)};
}

}  // namespace

int RunStation(const CliOptions& options, const std::vector<std::string>& ports) {
  const bool json = options.Has("--json");
  // What all the modules share (the options, the input files) is checked
  // once, before any is touched: the command runs up to where it would
  // open the port.
  {
    const CliOptions first = OptionsForPort(options, ports.front());
    CliSession check(first);
    CliReport& report = check.Report();
    if (ports.size() > 1 && options.Has("-o") &&
        options.Value("-o").find("{port}") == std::string::npos)
      return report.Finish(report.Error(
          CliReport::ErrorKind::Usage,
          "with several ports, -o names a file per module with {port} in it, such as -o "
          "backup-{port}.hex"));
    if (options.Has("--report")) {
      const std::string file = options.Value("--report");
      if (file.empty())
        return report.Finish(
            report.Error(CliReport::ErrorKind::Usage,
                         "--report needs a file name, such as --report station.csv"));
      for (const std::string& port : ports) {
        const CliOptions own = OptionsForPort(options, port);
        if (own.Has("-o") && SameFile(own.Value("-o"), file))
          return report.Finish(report.Error(
              CliReport::ErrorKind::Usage,
              "-o and --report name the same file (" + file + "); name one file for each"));
      }
    }
    if (int status = check.CheckOptions()) return report.Finish(status);
    check.CheckOnly();
    const int status = RunCommand(check, first);
    if (status != CliSession::kReadyToOpen) return report.Finish(status);
  }
  std::unique_ptr<StationReportFile> stationReport;
  if (options.Has("--report")) {
    stationReport = std::make_unique<StationReportFile>(options.Value("--report"));
    if (const std::string why = stationReport->Check(); !why.empty()) {
      CliReport report(json, options.command);
      return report.Finish(report.Error(CliReport::ErrorKind::File, why));
    }
  }

  CliRecorder recorder;
  {
    CliReport report(json, options.command);
    if (int status = recorder.Open(options, ports, report)) return report.Finish(status);
  }

  // The version is asked only for the report and the record, and of a module that answers.
  const bool askVersion =
      (stationReport || recorder.Active()) && options.Value("--type", "TRS") != "TS";
  StationOutput station(ports, json);
  InterruptRelay relay(ports.size());
  std::vector<ModuleEnd> ends(ports.size());
  std::vector<CliOptions> perPort;
  for (const std::string& port : ports) perPort.push_back(OptionsForPort(options, port));

  // Plain threads, joined before their results are read, and queues of our
  // own between them, so the thread checker sees every handover; each
  // thread makes its own event loop.
  QEventLoop allDone;
  MainThreadQueue mainThread(nullptr);
  std::atomic<size_t> running{ports.size()};
  std::vector<std::thread> threads;
  CliInterrupt interrupt([&relay](int) { relay.Interrupt(); });
  for (size_t i = 0; i < ports.size(); ++i) {
    threads.emplace_back([&, i] {
      {
        const QEventLoop ownLoop;  // the thread's event dispatcher, before its timers
        ends[i] = WorkOn(perPort[i], i, askVersion, station, relay);
        SayModuleEnd(station, i, ends[i], json, askVersion);
        const std::string unkept =
            recorder.ModuleEnded(i, RowOf(ports[i], ends[i]), ends[i].recorded);
        if (!unkept.empty())
          station.Message(i, "the production record of this module was not kept: " + unkept);
      }
      if (--running == 0) mainThread.Post([&allDone] { allDone.quit(); });
    });
  }
  allDone.exec();
  for (std::thread& thread : threads) thread.join();
  station.Close();

  CliReport report(json, options.command);
  // A usage or file fault is the run's (exit status 2); so is a port that
  // does not open when it is the only one, as in a run without --report.
  bool usageOrFile = false;
  size_t ok = 0;
  for (const ModuleEnd& end : ends) {
    ok += end.Ok();
    if (end.stopped == stop_code::kUsage || end.stopped == stop_code::kFile ||
        (end.stopped == stop_code::kPort && ports.size() == 1)) {
      usageOrFile = true;
      report.Stopped(end.stopped);
    }
  }
  if (stationReport) {
    std::vector<StationRow> rows;
    for (size_t i = 0; i < ports.size(); ++i) rows.push_back(RowOf(ports[i], ends[i]));
    if (const std::string why = stationReport->Append(rows); !why.empty()) {
      report.Error(CliReport::ErrorKind::File, why);
      usageOrFile = true;
    }
  }
  const int signal = interrupt.Signal();
  if (signal) report.Interrupted(CliInterrupt::Name(signal));
  if (!json) std::printf("%s\n", Summary(ports, ends).c_str());
  report.Count("modules", static_cast<int>(ports.size()));
  report.Count("modulesOk", static_cast<int>(ok));
  int status = signal ? 128 + signal : usageOrFile ? 2 : ok == ports.size() ? 0 : 1;
  if (const std::string unkept = recorder.Finish(status); !unkept.empty()) {
    report.Failed("the production record was not kept (" + unkept + ")");
    status = std::max(status, 1);
  }
  if (status != 0) report.Stopped(stop_code::kModuleFailed);
  return report.Finish(status);
}
