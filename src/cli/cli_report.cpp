#include "cli/cli_report.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <map>

#include "cli/cli_codes.h"
#include "core/outcome_words.h"
#include "production/result_text.h"

namespace {

QString Q(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

}  // namespace

std::string CommandEndText(const CommandReport& report) {
  return WithPosition(Words(report.end).commandLine, report);
}

CliReport::CliReport(bool json, std::string command)
    : json_(json), command_(std::move(command)), terminal_(::isatty(STDERR_FILENO) == 1) {}

void CliReport::Emit(const QJsonObject& object) {
  std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
}

void CliReport::EndProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  progressShown_ = false;
}

void CliReport::CommandDone(const CommandReport& report) {
  if (json_) {
    QJsonObject o{{"event", "command"},
                  {"command", Q(report.command)},
                  {"outcome", CommandEndCode(report.end)}};
    if (report.end == CommandEnd::Mismatch) o["mismatchAt"] = report.mismatchAt;
    return Emit(o);
  }
  if (inJob_ && shownFirst_ == 0) return;  // a job's bytes say their end in its result
  if (shownFirst_ > 0) --shownFirst_;
  EndProgress();
  std::printf("%s: %s\n", ShownLine(report.command).c_str(), CommandEndText(report).c_str());
}

void CliReport::ByteDone(JobKind kind, int address, bool confirmed) {
  // In words, the result names the bytes not confirmed; a read's values
  // come as "read" events once it has ended (ReadValues).
  if (!json_ || kind == JobKind::ReadAll) return;
  Emit({{"event", "write"}, {"address", Q(AddressName(address))}, {"confirmed", confirmed}});
}

void CliReport::Progress(const std::string& stage, int done, int total) {
  if (json_ || !terminal_ || total <= 0) return;
  constexpr int kWidth = 30;
  const int filled = kWidth * done / total;
  std::fprintf(stderr, "\r%-6s [%s%s] %d/%d", stage.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), done, total);
  progressShown_ = true;
  if (done >= total) EndProgress();
}

void CliReport::Verified(int address, int expected, int read) {
  if (json_) {  // in words, the result lists the addresses that differ
    QJsonObject o{{"event", "verify"},
                  {"address", Q(AddressName(address))},
                  {"expected", Q(HexByte(expected))},
                  {"matches", read == expected}};
    o["read"] = read < 0 ? QJsonValue() : QJsonValue(Q(HexByte(read)));
    Emit(o);
  }
}

void CliReport::Saved(const std::string& text, const std::string& file, int bytes, bool partial) {
  if (json_)
    return Emit({{"event", "saved"}, {"file", Q(file)}, {"bytes", bytes}, {"partial", partial}});
  EndProgress();
  std::printf("%s\n", ShownLine(text).c_str());
}

void CliReport::Unsaved(const std::string& text) {
  if (json_) return Emit({{"event", "unsaved"}, {"message", Q(text)}});
  EndProgress();
  std::printf("%s\n", ShownLine(text).c_str());
}

void CliReport::Lines(const std::vector<std::string>& lines) {
  if (json_) return;
  EndProgress();
  for (const std::string& line : lines) std::printf("%s\n", ShownLine(line).c_str());
}

void CliReport::ReadValues(int first, const std::vector<std::optional<uint8_t>>& values,
                           const ReadDetail& detail) {
  if (!json_) return;
  std::map<int, QJsonObject> why;  // the addresses that gave no byte
  for (int address : detail.unanswered) why[address] = {{"why", "no-answer"}};
  for (const auto& [address, answer] : detail.wrongAnswers)
    why[address] = answer.empty() ? QJsonObject{{"why", "mismatch"}}
                                  : QJsonObject{{"why", "wrong-answer"}, {"answer", Q(answer)}};
  for (size_t i = 0; i < values.size(); ++i) {
    const int address = first + static_cast<int>(i);
    if (std::find(detail.notRead.begin(), detail.notRead.end(), address) != detail.notRead.end())
      continue;  // never asked
    QJsonObject o = why.count(address) ? why[address] : QJsonObject{};
    o["event"] = "read";
    o["address"] = Q(AddressName(address));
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
    std::printf("reply: %s\n", Shown(bytes).c_str());
  else
    std::printf("reply cut short %s: %s\n", cutText.c_str(), Shown(bytes).c_str());
}

void CliReport::Port(const PortDescription& port) {
  if (!json_) {
    std::printf("%s\n", DescriptionText(port).c_str());
    return;
  }
  auto text = [](const std::string& s) { return s.empty() ? QJsonValue() : QJsonValue(Q(s)); };
  Emit({{"event", "port"},
        {"name", Q(port.name)},
        {"device", text(port.device)},
        {"usb", port.usb},
        {"manufacturer", text(port.manufacturer)},
        {"product", text(port.product)},
        {"serialNumber", text(port.serialNumber)},
        {"stableLink", text(port.stableLink)}});
}

void CliReport::Interrupted(const char* signalName) {
  stopped_ = stop_code::kInterrupted;  // whatever the operation's end looked like
  if (json_) return Emit({{"event", "interrupted"}, {"signal", signalName}});
  EndProgress();
  std::printf("interrupted by %s: stopped after the command in flight\n", signalName);
}

int CliReport::Result(const ProgramResult& result, const std::string& stopped) {
  EndProgress();
  Stopped(stopped);
  const bool good = result.AllGood();
  if (json_) {
    result_["confirmed"] = result.bytesConfirmed;
    result_["of"] = result.bytesTotal;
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
    return good ? 0 : 1;
  }
  for (const std::string& line : ResultLines(result)) std::printf("%s\n", ShownLine(line).c_str());
  return good ? 0 : 1;
}

void CliReport::Stopped(const std::string& code) {
  if (stopped_.empty()) stopped_ = code;
}

int CliReport::Error(ErrorKind kind, const std::string& text) {
  const char* codes[] = {stop_code::kUsage, stop_code::kFile, stop_code::kPort};
  Stopped(codes[static_cast<int>(kind)]);
  if (kind != ErrorKind::Usage) {
    Failed(text);
    return 2;
  }
  const std::string see = command_.empty() ? "daxo-cli --help" : "daxo-cli " + command_ + " --help";
  Failed(text + "; see: " + see);
  return 2;
}

int CliReport::Failed(const std::string& text) {
  EndProgress();
  if (json_) Emit({{"event", "error"}, {"message", Q(text)}});
  std::fprintf(stderr, "daxo-cli: %s\n", ShownLine(text).c_str());
  return 1;
}

int CliReport::Finish(int status) {
  EndProgress();
  if (!json_) return status;
  QJsonObject o = result_;
  o["event"] = "result";
  o["ok"] = status == 0;
  o["exitStatus"] = status;
  o["stopped"] = stopped_.empty() ? QJsonValue() : QJsonValue(Q(stopped_));
  Emit(o);
  return status;
}

namespace {

std::string Megahertz(double mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f MHz", mhz);
  return text;
}

std::string EntryText(const channel_plan::DecodedEntry& entry) {
  if (!entry.valid) return "not valid: " + entry.why;
  std::string text = Megahertz(entry.radioMHz) + " (";
  if (entry.oscillator != channel_plan::Oscillator::None)
    text += std::string("oscillator ") + channel_plan::OscillatorText(entry.oscillator) + ", ";
  return text + "divider " + std::to_string(entry.refDiv) + ")";
}

QJsonValue MegahertzValue(const channel_plan::DecodedEntry& entry) {
  return entry.valid ? QJsonValue(entry.radioMHz) : QJsonValue();
}

}  // namespace

void CliReport::Channel(const channel_plan::Channel& channel, bool transmitOnly) {
  using channel_plan::Oscillator;
  if (json_) {
    QJsonObject o{{"event", "channel"},
                  {"channel", channel.number},
                  {"rxMHz", MegahertzValue(channel.receive)},
                  {"txMHz", MegahertzValue(channel.transmit)},
                  {"rxRefDiv", channel.receive.refDiv},
                  {"txRefDiv", channel.transmit.refDiv},
                  {"valid", channel.Valid()},
                  {"firstBlockEqual", channel.firstBlockEqual}};
    o["rxLo"] = channel.receive.oscillator == Oscillator::None
                    ? QJsonValue()
                    : QJsonValue(channel_plan::OscillatorText(channel.receive.oscillator));
    const std::string why = channel.Why();
    o["why"] = why.empty() ? QJsonValue() : QJsonValue(Q(why));
    return Emit(o);
  }
  EndProgress();
  std::string line = std::to_string(channel.number) + ": " +
                     (transmitOnly ? "receive block (a transmit entry) " : "receive ") +
                     EntryText(channel.receive) + "; transmit " + EntryText(channel.transmit);
  if (!channel.firstBlockEqual) line += "; the first transmit block differs";
  std::printf("%s\n", line.c_str());
}

int CliReport::PlanResult(const std::vector<channel_plan::Channel>& channels,
                          const std::string& knownAs) {
  EndProgress();
  int valid = 0;
  for (const auto& channel : channels) valid += channel.Valid();
  const bool good = valid == static_cast<int>(channels.size());
  if (json_) {
    result_.remove("read");  // the whole table was read; "of" counts channels now
    result_["valid"] = valid;
    result_["of"] = static_cast<int>(channels.size());
    result_["table"] = knownAs.empty() ? QJsonValue() : QJsonValue(Q(knownAs));
  } else {
    if (!knownAs.empty()) std::printf("table: %s\n", knownAs.c_str());
    std::printf("%d of %zu channels valid\n", valid, channels.size());
  }
  return good ? 0 : 1;
}
