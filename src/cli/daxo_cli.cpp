// daxo-cli: the program's command line, without a window or a display: the
// ports, one command, the module's memory as Intel HEX, module profiles and
// the memory settings of the window's buttons, with the same bytes on the
// wire as the window sends for the same operation.
//
// Exit status: 0 every byte confirmed (and verified), 1 something was not,
// 2 a usage, file or port error, 128 + the signal after an interrupt (130
// for Ctrl-C), which stops after the command in flight.
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "cli/cli_interrupt.h"
#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "common/message_boxes.h"
#include "common/whole_file.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_plan.h"
#include "memory/channel_table.h"
#include "memory/custom_baud.h"
#include "memory/memory_map.h"
#include "production/module_link.h"
#include "production/result_text.h"
#include "profile/intel_hex.h"
#include "profile/module_profile.h"
#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/serial_comms.h"
#include "serial/serial_device.h"

namespace {

constexpr const char* kUsage =
    "usage: daxo-cli COMMAND [OPTIONS]\n"
    "  ports                                  the COM names that open, with their devices\n"
    "  send --port COMn [--type T] COMMAND    one command; prints how it ended and any reply\n"
    "  read-memory --port COMn [--from A] [--to B] -o FILE.hex\n"
    "  write-memory --port COMn [--verify] [--pace-ms N] FILE.hex\n"
    "  save-profile --port COMn -o FILE.json  the whole memory as a profile\n"
    "  apply --port COMn [--pace-ms N] FILE.json   commands, bytes, read-back\n"
    "  frequency-reset --port COMn --set lower|higher   the channel table of \"SET\"\n"
    "  calibrate --port COMn                  \"QX_CMD#C7\" with echo check\n"
    "  custom-baud --port COMn RATE           the module's custom UART rate (300 ... 83333)\n"
    "  group-id --port COMn FIRST SECOND      the group identifier (hexadecimal)\n"
    "  channel-plan --port COMn | --image FILE.hex   what the ten channels are on\n"
    "options for every command but ports:\n"
    "  --baud N (19200)  --type TS|RS|TRS (TRS)  --json  one JSON object per event\n"
    "exit status: 0 all confirmed (and verified), 1 something was not, 2 usage, file or port "
    "error, 130 interrupted (Ctrl-C; it stops after the command in flight)\n";

constexpr int kDefaultPaceMs = 60;

// What the serial layer would show in a box, said on standard error as the
// command line's other messages are. A port that does not open is said by
// the command itself, with what to do.
class CliBoxes final : public MessageBoxes {
 public:
  BoxResult Show(const std::string& caption, const std::string& text, BoxIcon,
                 BoxButtons buttons) override {
    if (caption != "Com Error") {
      std::string line = caption == "Error" ? "the port lost its line: " + text : text;
      std::replace(line.begin(), line.end(), '\r', ' ');
      std::replace(line.begin(), line.end(), '\n', ' ');
      std::fprintf(stderr, "daxo-cli: %s\n", ShownLine(line).c_str());  // one call: one line
    }
    return buttons == BoxButtons::Ok ? BoxResult::Ok : BoxResult::No;
  }
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "daxo-cli: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int Ports() {
  int found = 0;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (!SerialDevice::Probe(ResolvePortName(name))) continue;
    std::printf("%s\n", DescriptionText(DescribePort(name)).c_str());
    ++found;
  }
  if (found == 0) {
    std::fprintf(stderr,
                 "daxo-cli: no port opens. Plug the module's adapter in, or name its device "
                 "as a COM name in %s.\n",
                 PortDirectory().c_str());
    return 1;
  }
  return 0;
}

// An output file checked before the module is touched, and written at the
// end in one piece: a failed write leaves what was there as it was.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : file_(path) {}
  bool Open(std::string* error) { return Done(file_.Open(), error); }
  bool Commit(const std::string& text, std::string* error) {
    return Done(file_.Commit(text), error);
  }

 private:
  static bool Done(const std::string& why, std::string* error) {
    if (why.empty()) return true;
    *error = "cannot be written: " + why;
    return false;
  }
  FileReplacement file_;
};

// What every command but "ports" shares: the options, the report and the link.
class Session {
 public:
  Session(const CliOptions& options)
      : options_(options), report_(options.Has("--json")), link_(&report_) {}

  CliReport& Report() { return report_; }
  ModuleLink& Link() { return link_; }
  BlockingProgrammer& Programmer() { return link_.Programmer(); }
  int ModuleType() const { return moduleType_; }

  // Checks the shared options; 0, or the exit status of an error.
  int CheckOptions() {
    const bool fromImage = options_.command == "channel-plan" && options_.Has("--image");
    if (fromImage && options_.Has("--port"))
      return report_.Error("channel-plan takes --port or --image, not both");
    if (!options_.Has("--port") && !fromImage)
      return report_.Error(options_.command + " needs --port COMn" +
                           (options_.command == "channel-plan" ? " or --image FILE.hex" : ""));
    long baud = 19200;
    if (options_.Has("--baud") && !CliNumber(options_.Value("--baud"), 50, 4000000, &baud))
      return report_.Error("--baud needs a rate in bits per second, such as 19200");
    baud_ = static_cast<int>(baud);
    moduleType_ = ModuleTypeFromName(options_.Value("--type", "TRS"));
    if (moduleType_ < 0) return report_.Error("--type is TS, RS or TRS");
    long pace = kDefaultPaceMs;
    if (options_.Has("--pace-ms") && !CliNumber(options_.Value("--pace-ms"), 1, 10000, &pace))
      return report_.Error("--pace-ms needs 1 to 10000 milliseconds");
    paceMs_ = static_cast<int>(pace);
    return 0;
  }

  // Opens the port; 0, or 2 with a message that says what to do.
  int Open() {
    std::string error;
    const std::string port = options_.Value("--port");
    if (!link_.Open(port, baud_, &error))
      return report_.Error(error + ". See the ports that open with: daxo-cli ports");
    link_.SetWritePace(paceMs_);
    return 0;
  }

  // An interrupt: the operation stops once the command in flight has ended.
  void Interrupt() {
    interrupted_ = true;
    link_.Programmer().CancelAfterCommandInFlight(link_.AnswerWaitMs());
  }
  bool Interrupted() const { return interrupted_; }

  // Reading needs a module that answers.
  int NeedsEcho(const std::string& what) {
    if (moduleType_ != kTransmitOnly) return 0;
    return report_.Error(what +
                         " needs a module that answers (RS or TRS); a transmit-only "
                         "module cannot be read back");
  }

 private:
  const CliOptions& options_;
  CliReport report_;
  ModuleLink link_;
  int baud_ = 19200;
  int moduleType_ = kTransceiver;
  int paceMs_ = kDefaultPaceMs;
  bool interrupted_ = false;
};

int Send(Session& s, const CliOptions& o) {
  const std::string command = o.words[0];
  if (int status = s.Open()) return status;
  const CommandResult result = s.Programmer().Send(command, s.ModuleType());
  if (!result.sent) return s.Report().Error("nothing was sent: the port's line is gone");
  // Whatever the module says after the confirmation (a version text, an
  // answer): it ends when the line stays quiet, and is cut short after
  // kReplyWindowMs or ModuleLink::kReceivedLimit bytes on a line that never
  // falls quiet (a module passing on radio text, a flood).
  constexpr int kQuietMs = 300;
  constexpr int kReplyWindowMs = 2000;
  std::string reply;
  bool cutShort = false;
  QDeadlineTimer window(kReplyWindowMs);
  for (int quietMs = 0; quietMs < kQuietMs && !s.Interrupted();) {
    if (window.hasExpired()) {
      cutShort = true;
      break;
    }
    QEventLoop wait;
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
    size_t dropped = 0;
    const std::string more = s.Link().TakeReceived(&dropped);
    quietMs = more.empty() ? quietMs + 50 : 0;
    reply += more.substr(0, ModuleLink::kReceivedLimit - reply.size());
    if (dropped > 0 || reply.size() >= ModuleLink::kReceivedLimit) {
      cutShort = true;
      break;
    }
  }
  if (cutShort) {
    const std::string after = reply.size() >= ModuleLink::kReceivedLimit
                                  ? std::to_string(reply.size()) + " bytes"
                                  : std::to_string(kReplyWindowMs / 1000) + " s (" +
                                        std::to_string(reply.size()) + " bytes)";
    s.Report().Reply(reply, "after " + after + ", the line did not fall quiet");
  } else if (!reply.empty()) {
    s.Report().Reply(reply);
  }
  return result.Confirmed() ? 0 : 1;
}

int ReadMemory(Session& s, const CliOptions& o) {
  long from = 0, to = 0xFF;
  if (o.Has("--from") && !CliNumber(o.Value("--from"), 0, 0xFF, &from))
    return s.Report().Error("--from needs an address 0x00 to 0xFF");
  if (o.Has("--to") && !CliNumber(o.Value("--to"), 0, 0xFF, &to))
    return s.Report().Error("--to needs an address 0x00 to 0xFF");
  if (to < from) return s.Report().Error("--to comes before --from");
  if (!o.Has("-o")) return s.Report().Error("read-memory needs -o FILE.hex");
  if (int status = s.NeedsEcho("read-memory")) return status;
  std::string error;
  OutputFile out(o.Value("-o"));
  if (!out.Open(&error)) return s.Report().Error(error);
  if (int status = s.Open()) return status;

  const int count = static_cast<int>(to - from + 1);
  std::vector<int> unanswered;
  JobResult job;
  const MemoryBytes bytes =
      s.Programmer().ReadBytes(static_cast<int>(from), count, &unanswered, &job);
  const std::string read =
      std::to_string(bytes.size()) + " of " + std::to_string(count) + " bytes read into ";
  if (unanswered.empty() && job.end == JobEnd::Completed) {
    if (!out.Commit(WriteIntelHex(bytes), &error)) return s.Report().Error(error);
    s.Report().Say("saved", read + o.Value("-o"));
    return 0;
  }
  // A partial image never replaces a file: it goes to a new one beside it.
  std::string partial;
  const std::string why =
      bytes.empty() ? "no byte was read"
                    : WriteNewFileBeside(o.Value("-o"), "partial", WriteIntelHex(bytes), &partial);
  if (!why.empty()) {
    s.Report().Say("unsaved",
                   "nothing was saved (" + why + "); " + o.Value("-o") + " is left as it was");
  } else {
    s.Report().Say("saved", read + partial + " (the read was not complete; " + o.Value("-o") +
                                " is left as it was)");
  }
  for (const std::string& line : ReadLines(s.Programmer().LastRead()))
    s.Report().Say("unread", line);
  return 1;
}

int WriteBytes(Session& s, const MemoryBytes& bytes, bool verify, int moduleType) {
  if (int status = s.Open()) return status;
  return s.Report().Result(s.Programmer().Write(bytes, moduleType, verify));
}

int WriteMemory(Session& s, const CliOptions& o) {
  std::string text;
  if (const std::string why = ReadWholeFile(o.words[0], kLargestImageFile, &text); !why.empty()) {
    return s.Report().Error(why);
  }
  MemoryBytes bytes;
  FileError fault;
  if (!ParseIntelHex(text, &bytes, &fault))
    return s.Report().Error(o.words[0] + ": " + fault.Text() + "; nothing was written");
  if (bytes.empty()) return s.Report().Error(o.words[0] + " holds no bytes");
  if (o.Has("--verify")) {
    if (int status = s.NeedsEcho("--verify")) return status;
  }
  return WriteBytes(s, bytes, o.Has("--verify"), s.ModuleType());
}

int SaveProfile(Session& s, const CliOptions& o) {
  if (!o.Has("-o")) return s.Report().Error("save-profile needs -o FILE.json");
  if (int status = s.NeedsEcho("save-profile")) return status;
  std::string error;
  OutputFile out(o.Value("-o"));
  if (!out.Open(&error)) return s.Report().Error(error);
  if (int status = s.Open()) return status;
  ModuleProfile profile;
  profile.moduleType = s.ModuleType();
  std::vector<int> unanswered;
  JobResult job;
  profile.memory = s.Programmer().ReadBytes(0, kModuleMemorySize, &unanswered, &job);
  if (!unanswered.empty()) {
    for (const std::string& line : ReadLines(s.Programmer().LastRead()))
      s.Report().Say("unread", line);
    return s.Report().Failed("the module did not answer at every address; nothing was saved");
  }
  profile.note = "saved from " + o.Value("--port") + " at " +
                 QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  if (!out.Commit(ProfileText(profile), &error)) return s.Report().Error(error);
  s.Report().Say("saved", "256 bytes saved to " + o.Value("-o"));
  return 0;
}

int Apply(Session& s, const CliOptions& o) {
  std::string text;
  if (const std::string why = ReadWholeFile(o.words[0], kLargestProfileFile, &text); !why.empty()) {
    return s.Report().Error(why);
  }
  ModuleProfile profile;
  FileError fault;
  if (!ParseProfile(text, &profile, &fault))
    return s.Report().Error(o.words[0] + ": " + fault.Text() + "; nothing was sent");
  if (profile.moduleType == kTransmitOnly)
    return s.Report().Error(o.words[0] +
                            " is for a transmit-only module, which cannot be read back: "
                            "apply needs an RS or TRS module");
  if (int status = s.Open()) return status;
  return s.Report().Result(s.Programmer().Apply(profile));
}

// The memory settings of the window's buttons: the same bytes, written by
// the write job with echo check whatever the module type, as the buttons do.
MemoryBytes BytesOf(int first, const std::vector<std::string>& texts) {
  MemoryBytes bytes;
  for (size_t i = 0; i < texts.size(); ++i)
    bytes[first + static_cast<int>(i)] = static_cast<uint8_t>(std::stoi(texts[i], nullptr, 16));
  return bytes;
}

int FrequencyReset(Session& s, const CliOptions& o) {
  const std::string set = o.Value("--set");
  if (set != "lower" && set != "higher")
    return s.Report().Error("frequency-reset needs --set lower or --set higher");
  CC1000_Calc calc;
  const FrequencySet frequencies = set == "higher" ? FillHigherSet() : FillLowerSet();
  const std::vector<std::string> table = ResetChannelTable(calc, frequencies.second);
  return WriteBytes(s, BytesOf(memory_map::kFirstTransmitBlock, table), o.Has("--verify"),
                    kTransceiver);
}

int Calibrate(Session& s) {
  if (int status = s.Open()) return status;
  const CommandResult result = s.Programmer().SendDirect("QX_CMD#C7");
  if (!result.sent) return s.Report().Error("nothing was sent: the port's line is gone");
  return result.Confirmed() ? 0 : 1;
}

int CustomBaud(Session& s, const CliOptions& o) {
  const std::vector<std::string> rates = CustomBaudRates();
  if (std::find(rates.begin(), rates.end(), o.words[0]) == rates.end())
    return s.Report().Error("custom-baud takes a rate the module offers: 300 to 83333 (\"" +
                            o.words[0] + "\" is none; the window's list shows them all)");
  const std::array<std::string, 4> bytes = CustomBaudBytes(std::stoi(o.words[0]));
  return WriteBytes(s, BytesOf(memory_map::kBaudDivisorLow, {bytes.begin(), bytes.end()}),
                    o.Has("--verify"), kTransceiver);
}

int GroupId(Session& s, const CliOptions& o) {
  for (const std::string& word : o.words) {
    if (word.size() != 2 || !IsHexText(word))
      return s.Report().Error(
          "group-id takes two bytes as two upper-case hexadecimal digits "
          "each, such as: group-id 12 34");
  }
  return WriteBytes(s, BytesOf(memory_map::kGroupIdFirst, o.words), o.Has("--verify"),
                    kTransceiver);
}

// The channel table from the module (read as read-memory reads) or from an
// image, decoded channel by channel.
int ChannelPlan(Session& s, const CliOptions& o) {
  using namespace memory_map;
  MemoryBytes bytes;
  if (o.Has("--image")) {
    const std::string path = o.Value("--image");
    std::string text;
    if (const std::string why = ReadWholeFile(path, kLargestImageFile, &text); !why.empty())
      return s.Report().Error(why);
    FileError fault;
    if (!ParseIntelHex(text, &bytes, &fault)) return s.Report().Error(path + ": " + fault.Text());
    for (int a = kFirstTransmitBlock; a < kFirstTransmitBlock + kChannelTableBytes; ++a) {
      if (!bytes.count(a))
        return s.Report().Error(path + " holds no byte at " + AddressName(a) +
                                ": a channel table is the 120 bytes from 0x58 to 0xCF");
    }
  } else {
    if (int status = s.NeedsEcho("channel-plan --port")) return status;
    if (int status = s.Open()) return status;
    std::vector<int> unanswered;
    JobResult job;
    bytes = s.Programmer().ReadBytes(kFirstTransmitBlock, kChannelTableBytes, &unanswered, &job);
    if (!unanswered.empty()) {
      for (const std::string& line : ReadLines(s.Programmer().LastRead()))
        s.Report().Say("unread", line);
      return s.Report().Failed("the module did not give the whole channel table");
    }
  }
  channel_plan::Table table;
  for (int i = 0; i < kChannelTableBytes; ++i)
    table[static_cast<size_t>(i)] = bytes.at(kFirstTransmitBlock + i);
  const bool transmitOnly = s.ModuleType() == kTransmitOnly;
  const std::vector<channel_plan::Channel> channels = channel_plan::Decode(table, transmitOnly);
  for (const auto& channel : channels) s.Report().Channel(channel, transmitOnly);
  return s.Report().PlanResult(channels, channel_plan::KnownTableName(table, transmitOnly));
}

struct CommandEntry {
  CliCommandShape shape;
  std::function<int(Session&, const CliOptions&)> run;
};

std::map<std::string, CommandEntry> Commands() {
  const std::set<std::string> shared = {"--port", "--baud", "--type"};
  auto with = [&](std::set<std::string> more) {
    more.insert(shared.begin(), shared.end());
    return more;
  };
  return {
      {"send", {{shared, {"--json"}, 1}, Send}},
      {"read-memory", {{with({"--from", "--to", "-o"}), {"--json"}, 0}, ReadMemory}},
      {"write-memory", {{with({"--pace-ms"}), {"--json", "--verify"}, 1}, WriteMemory}},
      {"save-profile", {{with({"-o"}), {"--json"}, 0}, SaveProfile}},
      {"apply", {{with({"--pace-ms"}), {"--json"}, 1}, Apply}},
      {"frequency-reset",
       {{with({"--set", "--pace-ms"}), {"--json", "--verify"}, 0}, FrequencyReset}},
      {"calibrate",
       {{shared, {"--json"}, 0}, [](Session& s, const CliOptions&) { return Calibrate(s); }}},
      {"custom-baud", {{with({"--pace-ms"}), {"--json", "--verify"}, 1}, CustomBaud}},
      {"group-id", {{with({"--pace-ms"}), {"--json", "--verify"}, 2}, GroupId}},
      {"channel-plan", {{with({"--image"}), {"--json"}, 0}, ChannelPlan}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the event loop that drives the module core's timers
  CliBoxes boxes;
  InstallMessageBoxes(&boxes);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("a command is needed");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args[0] == "ports") return args.size() == 1 ? Ports() : Usage("ports takes no options");
  const auto commands = Commands();
  const auto entry = commands.find(args[0]);
  if (entry == commands.end()) return Usage("unknown command " + args[0]);
  CliOptions options;
  options.command = args[0];
  std::string error;
  if (!ParseCli({args.begin() + 1, args.end()}, entry->second.shape, &options, &error))
    return Usage(error);
  Session session(options);
  if (int status = session.CheckOptions()) return status;
  CliInterrupt interrupt([&session](int) { session.Interrupt(); });
  const int status = entry->second.run(session, options);
  if (const int signal = interrupt.Signal()) {
    session.Report().Say("interrupted", std::string("interrupted by ") +
                                            CliInterrupt::Name(signal) +
                                            ": stopped after the command in flight");
    return 128 + signal;
  }
  return status;
}
