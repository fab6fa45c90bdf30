#include "cli/cli_report.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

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

CliReport::CliReport(bool json) : json_(json), terminal_(::isatty(STDERR_FILENO) == 1) {}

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
                  {"outcome", Q(CommandEndText(report))}};
    if (report.end == CommandEnd::Mismatch) o["mismatchAt"] = report.mismatchAt;
    return Emit(o);
  }
  // Bytes of a memory job say their end through ByteDone.
  if (report.command.rfind("QX_CMD#L4", 0) == 0) return;
  EndProgress();
  std::printf("%s: %s\n", ShownLine(report.command).c_str(), CommandEndText(report).c_str());
}

void CliReport::ByteDone(JobKind kind, int address, bool confirmed) {
  if (!json_) return;  // in words, the result names the bytes not confirmed
  Emit({{"event", kind == JobKind::ReadAll ? "read" : "write"},
        {"address", Q(AddressName(address))},
        {"confirmed", confirmed}});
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

void CliReport::Say(const std::string& event, const std::string& text) {
  if (json_) return Emit({{"event", Q(event)}, {"message", Q(text)}});
  EndProgress();
  std::printf("%s\n", ShownLine(text).c_str());
}

void CliReport::Reply(const std::string& bytes, const std::string& cutShort) {
  if (json_) {
    QJsonObject o{{"event", "reply"}, {"text", Q(bytes)}};
    if (!cutShort.empty()) o["cutShort"] = Q(cutShort);
    return Emit(o);
  }
  if (cutShort.empty())
    std::printf("reply: %s\n", Shown(bytes).c_str());
  else
    std::printf("reply cut short %s: %s\n", cutShort.c_str(), Shown(bytes).c_str());
}

int CliReport::Result(const ProgramResult& result) {
  EndProgress();
  const bool good = result.AllGood();
  if (json_) {
    QJsonObject o{{"event", "result"},
                  {"ok", good},
                  {"bytes", result.bytesTotal},
                  {"confirmed", result.bytesConfirmed}};
    if (result.verified) o["verified"] = result.bytesVerified;
    QJsonArray failed, notSent, differ;
    for (const auto& [address, why] : result.notConfirmed)
      failed.append(QJsonObject{{"address", Q(AddressName(address))}, {"why", Words(why).result}});
    for (int address : result.notSent) notSent.append(Q(AddressName(address)));
    for (const auto& d : result.differences) differ.append(Q(AddressName(d.address)));
    o["notConfirmed"] = failed;
    o["notSent"] = notSent;
    o["differ"] = differ;
    if (!result.stoppedBecause.empty()) o["stopped"] = Q(result.stoppedBecause);
    Emit(o);
    return good ? 0 : 1;
  }
  for (const std::string& line : ResultLines(result)) std::printf("%s\n", ShownLine(line).c_str());
  return good ? 0 : 1;
}

int CliReport::Error(const std::string& text) {
  Failed(text);
  return 2;
}

int CliReport::Failed(const std::string& text) {
  EndProgress();
  if (json_) Emit({{"event", "error"}, {"message", Q(text)}});
  std::fprintf(stderr, "daxo-cli: %s\n", ShownLine(text).c_str());
  return 1;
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
    QJsonObject o{{"event", "result"},
                  {"ok", good},
                  {"valid", valid},
                  {"of", static_cast<int>(channels.size())}};
    o["table"] = knownAs.empty() ? QJsonValue() : QJsonValue(Q(knownAs));
    Emit(o);
  } else {
    if (!knownAs.empty()) std::printf("table: %s\n", knownAs.c_str());
    std::printf("%d of %zu channels valid\n", valid, channels.size());
  }
  return good ? 0 : 1;
}
