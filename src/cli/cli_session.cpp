// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_session.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "cli/cli_codes.h"
#include "production/confirmed_bytes.h"
#include "production/result_text.h"
#include "profile/module_profile.h"
#include "protocol/command_texts.h"

namespace {

// The pace used when --pace-ms is not given; the header's member default names the same value.
constexpr int kDefaultPaceMs = rhythm::kWriteJobMs;

}  // namespace

// report_ is declared before link_, so it is already built when link_ is handed its address.
CliSession::CliSession(const CliOptions& options, CliOutput* output)
    : options_(options),
      report_(options.Has("--json"), options.command, output),
      link_(&report_),
      paceMs_(kDefaultPaceMs) {
  // In a station run the output names the module's port; the message box
  // daxo-cli shows otherwise could not say which of the ports it was.
  if (output) {
    // Set only for a station run; the reason loses its carriage returns and line feeds, so the
    // message stays one line beside the port's name.
    link_.TellLineLoss([output](const std::string& reason) {
      std::string line = "the port lost its line: " + reason;
      std::replace(line.begin(), line.end(), '\r', ' ');
      std::replace(line.begin(), line.end(), '\n', ' ');
      output->Message(ShownLine(line));
    });
  }
}

// Checks run in order and the first that fails returns its error status; nothing is stored from
// later options once one fails.
int CliSession::CheckOptions() {
  using Kind = CliReport::ErrorKind;
  // --image counts only for channel-plan: "channel-plan --image plan.hex" needs no --port, while
  // another command given --image and no --port still fails below.
  const bool fromImage = options_.command == "channel-plan" && options_.Has("--image");
  if (fromImage && options_.Has("--port"))
    return report_.Error(Kind::Usage, "channel-plan takes --port or --image, not both");
  if (!options_.Has("--port") && !fromImage)
    return report_.Error(Kind::Usage,
                         options_.command + " needs --port COMn" +
                             (options_.command == "channel-plan" ? " or --image FILE.hex" : ""));
  // 19200 when --baud is absent; a given rate must lie from 50 to 4000000.
  long baud = 19200;
  if (options_.Has("--baud") && !CliNumber(options_.Value("--baud"), 50, 4000000, &baud))
    return report_.Error(Kind::Usage, "--baud needs a rate in bits per second, such as 19200");
  baud_ = static_cast<int>(baud);
  const std::optional<ModuleType> type = ModuleTypeFromName(options_.Value("--type", "TRS"));
  if (!type) return report_.Error(Kind::Usage, "--type is TS, RS or TRS");
  moduleType_ = *type;
  long pace = kDefaultPaceMs;
  if (options_.Has("--pace-ms") && !CliNumber(options_.Value("--pace-ms"), 1, 10000, &pace))
    return report_.Error(Kind::Usage, "--pace-ms needs 1 to 10000 milliseconds");
  paceMs_ = static_cast<int>(pace);
  return 0;
}

int CliSession::Open() {
  // kNotOpened (-2) means not tried yet; after CheckOnly this returns kReadyToOpen (-1) without
  // touching the port; otherwise the stored 0 or error status is returned without saying it again.
  if (openStatus_ != kNotOpened) return openStatus_;
  std::string error;
  if (!link_.Open(options_.Value("--port"), baud_, &error)) {
    openStatus_ = report_.Error(CliReport::ErrorKind::Port,
                                error + ". See the ports that open with: daxo-cli ports");
    return openStatus_;
  }
  // The pace and the port's description are set only after a good open, so OpenedPort keeps an
  // empty device when the open failed.
  link_.SetWritePace(paceMs_);
  openedPort_ = DescribePort(options_.Value("--port"));
  openStatus_ = 0;
  return 0;
}

std::string CliSession::CollectReply(int quietMs, int windowMs,
                                     const std::function<bool(const std::string&)>& complete,
                                     ReplyEnd* end) {
  constexpr int kStepMs = 20;
  std::string reply;
  *end = ReplyEnd::Quiet;
  QDeadlineTimer window(windowMs);
  // Each pass waits 20 ms in a local event loop so received data can come in; every empty pass
  // adds 20 to quiet and any byte resets it, so with quietMs 300 fifteen empty passes in a row end
  // it as Quiet.
  for (int quiet = 0; quiet < quietMs && !interrupted_;) {
    // The window is checked before each wait, so the loop can run up to one step past windowMs.
    if (window.hasExpired()) {
      *end = ReplyEnd::TimeLimit;
      break;
    }
    QEventLoop wait;
    QTimer::singleShot(kStepMs, &wait, &QEventLoop::quit);
    wait.exec();
    size_t dropped = 0;
    const std::string more = link_.TakeReceived(&dropped);
    quiet = more.empty() ? quiet + kStepMs : 0;
    // The loop breaks as soon as reply reaches kReceivedLimit, so the subtraction never goes below
    // zero; bytes past the limit are cut.
    reply += more.substr(0, ModuleLink::kReceivedLimit - reply.size());
    // dropped above zero means the link itself already threw bytes away.
    if (dropped > 0 || reply.size() >= ModuleLink::kReceivedLimit) {
      *end = ReplyEnd::SizeLimit;
      break;
    }
    if (complete && complete(reply)) {
      *end = ReplyEnd::Complete;
      break;
    }
  }
  return reply;
}

std::string CliSession::AskVersion() {
  // Open reports its own error once; here a failed open or a transmit-only module just gives "".
  if (moduleType_ == ModuleType::TransmitOnly || Open() != 0) return "";
  // A version text is one short line: it ends at its line end, or when the
  // line has been quiet a while, and never waits longer than a second.
  report_.SetQuiet(true);
  const CommandResult asked = link_.Programmer().SendDirect(commands::kVersionQuery);
  report_.SetQuiet(false);
  if (!asked.Confirmed()) return "";
  ReplyEnd end;
  std::string reply = CollectReply(
      300, 1000, [](const std::string& got) { return got.find("\r\n") != std::string::npos; },
      &end);
  // One line: what comes before its end, at most kLongestVersion bytes;
  // nothing when no line end came (a stream, not an answer).
  constexpr size_t kLongestVersion = 80;
  // The line ends at the first CR or LF: "V1.2\r\n" gives "V1.2".
  const size_t lineEnd = reply.find_first_of("\r\n");
  if (lineEnd == std::string::npos) return "";
  reply.resize(std::min(lineEnd, kLongestVersion));
  return reply;
}

int CliSession::NeedsEcho(const std::string& what) {
  if (moduleType_ != ModuleType::TransmitOnly) return 0;
  return report_.Error(CliReport::ErrorKind::Usage,
                       what +
                           " needs a module that answers (RS or TRS); a transmit-only "
                           "module cannot be read back");
}

void CliSession::Interrupt() {
  interrupted_ = true;
  // The flag also ends any CollectReply loop; the programmer is told to stop after the command now
  // in flight, waiting up to the link's answer time.
  link_.Programmer().CancelAfterCommandInFlight(link_.AnswerWaitMs());
}

bool CliSession::Send(const std::string& command, bool direct, bool* sent) {
  BlockingProgrammer& programmer = link_.Programmer();
  const CommandResult result =
      direct ? programmer.SendDirect(command) : programmer.Send(command, moduleType_);
  *sent = result.sent;
  // An echo of a text that is no module command says only that the module
  // heard it: it is counted as echoed, not confirmed.
  const bool heardOnly = result.Confirmed() && !commands::IsModuleCommand(command);
  report_.Count("confirmed", result.Confirmed() && !heardOnly ? 1 : 0);
  if (heardOnly) report_.Count("echoed", 1);
  report_.Count("of", 1);
  // Not sent at all means the line was lost; sent but unconfirmed takes its code from how the
  // command ended.
  if (!result.sent)
    report_.Stopped(JobEndCode(JobEnd::LineLost));
  else if (!result.Confirmed())
    report_.Stopped(CommandEndCode(result.report.end));
  return result.Confirmed();
}

bool CliSession::Read(int first, int count, MemoryBytes* bytes) {
  BlockingProgrammer& programmer = link_.Programmer();
  std::vector<std::optional<uint8_t>> values;
  // In the job its commands are not shown one by one; the result says how they ended.
  report_.SetInJob(true);
  const JobResult job = programmer.Read(first, count, &values);
  report_.SetInJob(false);
  const ReadDetail& detail = programmer.LastRead();
  report_.ReadValues(first, values, detail);
  int read = 0;
  // values[i] belongs to address first + i, e.g. first 0x10 and i 2 give 0x12; an address that
  // gave nothing leaves bytes unchanged.
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) continue;
    (*bytes)[first + static_cast<int>(i)] = *values[i];
    read_[first + static_cast<int>(i)] = *values[i];
    ++read;
  }
  report_.Count("bytesRead", read);
  report_.Count("of", count);
  // An interrupt, whether flagged here or seen by the programmer, takes the place of the job's own
  // end code.
  if (interrupted_ || programmer.Cancelled())
    report_.Stopped(stop_code::kInterrupted);
  else
    report_.Stopped(JobEndCode(job.end));
  // False when any address asked gave no byte.
  return read == count;
}

std::vector<std::string> CliSession::LastReadLines() {
  return ReadLines(link_.Programmer().LastRead());
}

int CliSession::Write(const MemoryBytes& bytes, ModuleType moduleType, bool verify) {
  report_.SetInJob(true);
  const ProgramResult result = link_.Programmer().Write(bytes, moduleType, verify);
  report_.SetInJob(false);
  KeepConfirmed(bytes, result);
  return report_.Result(result, StopCode(result));
}

int CliSession::Apply(const ModuleProfile& profile) {
  // The profile's own commands are shown one by one; the write job's are not.
  report_.SetInJob(true, static_cast<int>(profile.commands.size()));
  const ProgramResult result = link_.Programmer().Apply(profile);
  report_.SetInJob(false);
  KeepConfirmed(profile.memory, result);
  return report_.Result(result, StopCode(result));
}

// Order matters: interrupt, then lost line, then an unconfirmed last command, then silence while
// writing or reading back, else a plain stop.
std::string CliSession::StopCode(const ProgramResult& result) {
  if (result.stoppedBecause.empty()) return "";
  if (interrupted_ || link_.Programmer().Cancelled()) return stop_code::kInterrupted;
  // The port stays open with its line gone until the link is closed.
  if (link_.Core().LineGone()) return JobEndCode(JobEnd::LineLost);
  if (!result.commands.empty() && !result.commands.back().Confirmed())
    return CommandEndCode(result.commands.back().report.end);
  // A job stops early on a byte that drew no answer (written or read back).
  if (!result.notConfirmed.empty() && result.notConfirmed.back().second == NotConfirmed::Silence)
    return JobEndCode(JobEnd::Silence);
  // A read below zero in a difference means the read-back of that byte drew no answer.
  if (!result.differences.empty() && result.differences.back().read < 0)
    return JobEndCode(JobEnd::Silence);
  return JobEndCode(JobEnd::Stopped);
}

void CliSession::KeepConfirmed(const MemoryBytes& bytes, const ProgramResult& result) {
  // written_ gathers across every write and profile of the session; a later confirmed value
  // replaces an earlier one at the same address.
  for (const auto& [address, value] : ConfirmedBytes(bytes, result)) written_[address] = value;
}
