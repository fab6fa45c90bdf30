// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_report.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "cli/cli_codes.h"
#include "core/outcome_words.h"
#include "production/result_text.h"
#include "protocol/command_texts.h"

namespace {

QString Q(const std::string& s) {
  // Each byte becomes one character, so bytes above 0x7F map to Latin-1 characters rather than
  // being read as UTF-8.
  return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

// The first thing that went wrong in a write or a profile, in one short
// line for a station's summary ("0x02 not confirmed (no answer)").
std::string FirstFault(const ProgramResult& result, const std::vector<std::string>& lines) {
  // Order of search: the first command not confirmed, then the first byte not confirmed, then the
  // first difference, then the result's last line.
  for (const CommandResult& command : result.commands)
    if (!command.Confirmed()) return command.report.command + ": " + CommandEndText(command.report);
  if (!result.notConfirmed.empty())
    return AddressName(result.notConfirmed.front().first) + " not confirmed (" +
           Words(result.notConfirmed.front().second).result + ")";
  if (!result.differences.empty()) {
    const auto& d = result.differences.front();
    return AddressName(d.address) + " differs (wrote " + HexByte(d.expected) +
           (d.read < 0 ? ", no answer)" : ", read " + HexByte(d.read) + ")");
  }
  return lines.empty() ? "" : lines.back();
}

}  // namespace

std::string CommandEndText(const CommandReport& report) {
  return WithPosition(Words(report.end).commandLine, report);
}

// output_ is set from ownOutput_, so ownOutput_ must be declared before output_; it is created
// only when no output is passed.
CliReport::CliReport(bool json, std::string command, CliOutput* output)
    : json_(json),
      command_(std::move(command)),
      ownOutput_(output ? nullptr : std::make_unique<StreamOutput>(json)),
      output_(output ? output : ownOutput_.get()) {}

void CliReport::Emit(const QJsonObject& object) { output_->Event(object); }

void CliReport::EndProgress() { output_->EndProgress(); }

void CliReport::NoteFault(const std::string& text) {
  // Only the first fault is kept; later ones are dropped.
  if (fault_.empty()) fault_ = text;
}

void CliReport::CommandDone(const CommandReport& report) {
  if (quiet_) return;
  // A fast ACK and a send with no echo also count as confirmed here.
  const bool confirmed = report.end == CommandEnd::Confirmed || report.end == CommandEnd::FastAck ||
                         report.end == CommandEnd::SentWithoutEcho;
  // Inside a job, a failed command notes a fault here only while shownFirst_ > 0.
  if (!confirmed && (!inJob_ || shownFirst_ > 0))
    NoteFault(ShownLine(report.command) + ": " + CommandEndText(report));
  // A text that is no module command is only heard, whatever its echo says.
  const bool heardOnly =
      report.end == CommandEnd::Confirmed && !commands::IsModuleCommand(report.command);
  if (json_) {
    QJsonObject o{{"event", "command"},
                  {"command", Q(report.command)},
                  {"outcome", heardOnly ? "echoed" : CommandEndCode(report.end)}};
    // mismatchAt is added only for a mismatch.
    if (report.end == CommandEnd::Mismatch) o["mismatchAt"] = report.mismatchAt;
    return Emit(o);
  }
  // In words, a job shows only its first shownFirst_ commands: with 3, three lines are shown, then
  // none. JSON does not count them down and emits every command.
  if (inJob_ && shownFirst_ == 0) return;  // a job's bytes say their end in its result
  if (shownFirst_ > 0) --shownFirst_;
  output_->Line(ShownLine(report.command) + ": " +
                (heardOnly ? "echoed with ACK; it is not a module command, so that says only that "
                             "the module heard it"
                           : CommandEndText(report)));
}

void CliReport::ByteDone(JobKind kind, int address, std::optional<NotConfirmed> why) {
  if (quiet_) return;
  // In words, the result names the bytes not confirmed; a read's values
  // come as "read" events once it has ended (ReadValues).
  if (!json_ || kind == JobKind::ReadAll) return;
  Emit({{"event", "write"},
        {"address", Q(AddressName(address))},
        {"outcome", why ? NotConfirmedCode(*why) : "confirmed"}});
}

void CliReport::Progress(const std::string& stage, int done, int total) {
  if (!quiet_) output_->Progress(stage, done, total);
}

void CliReport::Verified(int address, int expected, int read) {
  if (json_) {  // in words, the result lists the addresses that differ
    QJsonObject o{{"event", "verify"},
                  {"address", Q(AddressName(address))},
                  {"expected", Q(HexByte(expected))},
                  {"matches", read == expected}};
    // A negative read gives a null value, and "matches" is false.
    o["value"] = read < 0 ? QJsonValue() : QJsonValue(Q(HexByte(read)));
    Emit(o);
  }
}

void CliReport::Saved(const std::string& text, const std::string& file, int bytes, bool partial) {
  if (json_)
    return Emit({{"event", "saved"}, {"file", Q(file)}, {"bytes", bytes}, {"partial", partial}});
  output_->Line(ShownLine(text));
}

void CliReport::Unsaved(const std::string& text) {
  // A file not saved counts as the run's fault.
  NoteFault(text);
  if (json_) return Emit({{"event", "unsaved"}, {"message", Q(text)}});
  output_->Line(ShownLine(text));
}

void CliReport::Lines(const std::vector<std::string>& lines) {
  // Only the first line becomes the fault.
  if (!lines.empty()) NoteFault(lines.front());
  if (json_) return;
  for (const std::string& line : lines) output_->Line(ShownLine(line));
}

void CliReport::ReadValues(int first, const std::vector<std::optional<uint8_t>>& values,
                           const ReadDetail& detail) {
  if (!json_) return;
  std::map<int, QJsonObject> why;  // the addresses that gave no byte
  for (int address : detail.unanswered) why[address] = {{"why", "no-answer"}};
  // Written after the unanswered ones, so a wrong answer replaces "no-answer" for the same
  // address; an empty answer is reported as "mismatch".
  for (const auto& [address, answer] : detail.wrongAnswers)
    why[address] = answer.empty() ? QJsonObject{{"why", "mismatch"}}
                                  : QJsonObject{{"why", "wrong-answer"}, {"answer", Q(answer)}};
  for (size_t i = 0; i < values.size(); ++i) {
    // Example: first 0x10 and i 2 give address 0x12.
    const int address = first + static_cast<int>(i);
    if (std::find(detail.notRead.begin(), detail.notRead.end(), address) != detail.notRead.end())
      continue;  // never asked
    QJsonObject o = why.count(address) ? why[address] : QJsonObject{};
    o["event"] = "read";
    o["address"] = Q(AddressName(address));
    // A missing byte gives a null value, with its reason if one was noted.
    o["value"] = values[i] ? QJsonValue(Q(HexByte(*values[i]))) : QJsonValue();
    Emit(o);
  }
}

void CliReport::Reply(const std::string& bytes, const std::string& cutShort,
                      const std::string& cutText) {
  if (json_) {
    QJsonObject o{{"event", "reply"}, {"text", Q(bytes)}};
    if (!cutShort.empty()) o["cutShort"] = Q(cutShort);
    return Emit(o);
  }
  if (cutShort.empty())
    output_->Line("reply: " + Shown(bytes));
  else
    output_->Line("reply cut short " + cutText + ": " + Shown(bytes));
}

void CliReport::Port(const PortDescription& port, bool busy) {
  if (!json_)
    return output_->Line(DescriptionText(port) + (busy ? " (busy: another program holds it)" : ""));
  // Empty strings become JSON null.
  auto text = [](const std::string& s) { return s.empty() ? QJsonValue() : QJsonValue(Q(s)); };
  Emit({{"event", "port"},
        {"name", Q(port.name)},
        {"device", text(port.device)},
        {"usb", port.usb},
        {"manufacturer", text(port.manufacturer)},
        {"product", text(port.product)},
        {"serialNumber", text(port.serialNumber)},
        {"stableLink", text(port.stableLink)},
        {"usbDetailsMissing", text(port.detailsMissing)},
        {"busy", busy}});
}

void CliReport::Interrupted(const char* signalName) {
  // Unlike Stopped, this overrides any earlier stop code.
  stopped_ = stop_code::kInterrupted;  // whatever the operation's end looked like
  if (json_) return Emit({{"event", "interrupted"}, {"signal", signalName}});
  output_->Line(std::string("interrupted by ") + signalName +
                ": stopped after the command in flight");
}

int CliReport::Result(const ProgramResult& result, const std::string& stopped) {
  EndProgress();
  // Keeps an earlier code, such as an interrupt, over `stopped`.
  Stopped(stopped);
  const bool good = result.AllGood();
  result_["confirmed"] = result.bytesConfirmed;
  result_["of"] = result.bytesTotal;
  // "verified" appears only when a verify ran.
  if (result.verified) result_["verified"] = result.bytesVerified;
  QJsonArray failed, notSent, differ;
  for (const auto& [address, why] : result.notConfirmed)
    failed.append(
        QJsonObject{{"address", Q(AddressName(address))}, {"why", NotConfirmedCode(why)}});
  for (int address : result.notSent) notSent.append(Q(AddressName(address)));
  for (const auto& d : result.differences) differ.append(Q(AddressName(d.address)));
  result_["notConfirmed"] = failed;
  result_["notSent"] = notSent;
  result_["differ"] = differ;
  const std::vector<std::string> lines = ResultLines(result);
  if (!good) NoteFault(FirstFault(result, lines));
  // In JSON nothing is printed here: Finish emits result_ as the "result" event.
  if (json_) return good ? 0 : 1;
  for (const std::string& line : lines) output_->Line(ShownLine(line));
  return good ? 0 : 1;
}

void CliReport::Stopped(const std::string& code) {
  if (stopped_.empty()) stopped_ = code;
}

int CliReport::Error(ErrorKind kind, const std::string& text) {
  // Indexed by ErrorKind's value, so the enum's order must stay Usage, File, Port.
  const char* codes[] = {stop_code::kUsage, stop_code::kFile, stop_code::kPort};
  Stopped(codes[static_cast<int>(kind)]);
  if (kind != ErrorKind::Usage) {
    Failed(text);
    // Every error kind returns 2; the 1 that Failed returns is dropped.
    return 2;
  }
  const std::string see = command_.empty() ? "daxo-cli --help" : "daxo-cli " + command_ + " --help";
  Failed(text + "; see: " + see);
  return 2;
}

int CliReport::Failed(const std::string& text) {
  NoteFault(text);
  if (json_) Emit({{"event", "error"}, {"message", Q(text)}});
  // The message goes to standard error in JSON too, so standard output keeps only events.
  output_->Message(ShownLine(text));
  return 1;
}

int CliReport::Finish(int status) {
  EndProgress();
  // In words the status only passes through.
  if (!json_) return status;
  QJsonObject o = result_;
  o["event"] = "result";
  o["ok"] = status == 0;
  o["exitStatus"] = status;
  // Null when nothing stopped the run.
  o["stopped"] = stopped_.empty() ? QJsonValue() : QJsonValue(Q(stopped_));
  Emit(o);
  return status;
}

namespace {

std::string Megahertz(double mhz) {
  char text[32];
  // Six decimals are a resolution of one hertz.
  std::snprintf(text, sizeof text, "%.6f MHz", mhz);
  return text;
}

std::string EntryText(const channel_plan::DecodedEntry& entry) {
  if (!entry.valid) return "not valid: " + entry.why;
  std::string text = Megahertz(entry.radioMHz) + " (";
  if (entry.oscillator != channel_plan::Oscillator::None)
    text += std::string("oscillator ") + channel_plan::OscillatorText(entry.oscillator) + ", ";
  // Example: a valid entry at 433.92 MHz with no oscillator and divider 4 gives "433.920000 MHz
  // (divider 4)".
  return text + "divider " + std::to_string(entry.refDiv) + ")";
}

// In MHz to the hertz: a figure finer than the calculator's is noise.
QJsonValue MegahertzValue(const channel_plan::DecodedEntry& entry) {
  // Rounded to a millionth of a MHz: 433.9200004 gives 433.92; an entry that is not valid gives
  // null.
  return entry.valid ? QJsonValue(std::round(entry.radioMHz * 1e6) / 1e6) : QJsonValue();
}

QJsonValue DividerValue(const channel_plan::DecodedEntry& entry) {
  // A divider of 0 is given as null.
  return entry.refDiv == 0 ? QJsonValue() : QJsonValue(entry.refDiv);
}

}  // namespace

void CliReport::Channel(const channel_plan::Channel& channel, bool transmitOnly) {
  using channel_plan::Oscillator;
  if (json_) {
    QJsonObject o{{"event", "channel"},
                  {"channel", channel.number},
                  {"rxMHz", MegahertzValue(channel.receive)},
                  {"txMHz", MegahertzValue(channel.transmit)},
                  {"rxRefDiv", DividerValue(channel.receive)},
                  {"txRefDiv", DividerValue(channel.transmit)},
                  {"valid", channel.Valid()},
                  {"firstBlockEqual", channel.firstBlockEqual}};
    // Only the receive entry's oscillator is reported.
    o["rxLo"] = channel.receive.oscillator == Oscillator::None
                    ? QJsonValue()
                    : QJsonValue(channel_plan::OscillatorText(channel.receive.oscillator));
    const std::string reason = channel.Why();
    o["reason"] = reason.empty() ? QJsonValue() : QJsonValue(Q(reason));
    return Emit(o);
  }
  EndProgress();
  std::string line = std::to_string(channel.number) + ": " +
                     (transmitOnly ? "receive block (a transmit entry) " : "receive ") +
                     EntryText(channel.receive) + "; transmit " + EntryText(channel.transmit);
  if (!channel.firstBlockEqual) line += "; the first transmit block differs";
  output_->Line(line);
}

int CliReport::PlanResult(const std::vector<channel_plan::Channel>& channels,
                          const std::string& knownAs) {
  EndProgress();
  int valid = 0;
  // Each bool adds 0 or 1.
  for (const auto& channel : channels) valid += channel.Valid();
  // An empty table counts as good, since 0 equals 0.
  const bool good = valid == static_cast<int>(channels.size());
  // The counts are the same for words and JSON: a station's report row
  // reads them whichever the output.
  result_.remove("bytesRead");  // the whole table was read; "of" counts channels now
  result_["validChannels"] = valid;
  result_["of"] = static_cast<int>(channels.size());
  result_["table"] = knownAs.empty() ? QJsonValue() : QJsonValue(Q(knownAs));
  if (!json_) {
    if (!knownAs.empty()) output_->Line("table: " + channel_plan::KnownTableText(knownAs));
    output_->Line(std::to_string(valid) + " of " + std::to_string(channels.size()) +
                  " channels valid");
  }
  if (!good)
    NoteFault(std::to_string(channels.size() - static_cast<size_t>(valid)) + " of " +
              std::to_string(channels.size()) + " channels not valid");
  return good ? 0 : 1;
}
