// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_commands.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "cli/cli_codes.h"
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
#include "protocol/command_texts.h"
#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/serial_device.h"

namespace {

using Kind = CliReport::ErrorKind;

}  // namespace

// Prints the rates in the order CustomBaudRates gives them and always returns 0; it needs no port
// or report.
int ListCustomBaudRates() {
  for (const std::string& rate : CustomBaudRates()) std::printf("%s\n", rate.c_str());
  return 0;
}

int RunPorts(CliReport& report) {
  // A port another program holds is listed too, marked: the "does not open"
  // of a command points here, and a missing line would hide why.
  int found = 0, busy = 0;
  // Probes the fixed names COM1 to COM100, each mapped to its device by ResolvePortName, rather
  // than listing the devices that exist.
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "COM" + std::to_string(n);
    const OpenFault fault = SerialDevice::ProbeFault(ResolvePortName(name));
    // A port that fails for any reason other than being held is left out; a held one is listed
    // with the busy mark.
    if (fault != OpenFault::None && fault != OpenFault::Busy) continue;
    report.Port(DescribePort(name), fault == OpenFault::Busy);
    ++(fault == OpenFault::Busy ? busy : found);
  }
  report.Count("found", found);
  report.Count("busyPorts", busy);
  // Success needs at least one free port: a run where every port that answers is busy still fails,
  // with advice to close the program that holds it.
  if (found > 0) return 0;
  report.Stopped(JobEndCode(JobEnd::NoPort));
  if (busy > 0)
    return report.Failed(
        "no port opens: every one listed is held by another program. Close "
        "it (a terminal, a monitor, another daxo-cli) and try again.");
  return report.Failed(
      "no port opens. Plug the module's adapter in, or name its device as a COM "
      "name in " +
      PortDirectory() + ".");
}

namespace {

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
    // An empty reason from FileReplacement means success; any other text becomes the caller's
    // error, after "cannot be written".
    if (why.empty()) return true;
    *error = "cannot be written: " + why;
    return false;
  }
  FileReplacement file_;
};

// Whatever the module says after the confirmation (a version text, an
// answer): it ends when the line stays quiet, and is cut short after
// kReplyWindowMs or ModuleLink::kReceivedLimit bytes on a line that never
// falls quiet (a module passing on radio text, a flood).
void ReportReply(CliSession& s) {
  // The quiet gap that ends a normal reply, and the whole window after which collection stops even
  // if bytes keep coming.
  constexpr int kQuietMs = 300;
  constexpr int kReplyWindowMs = 2000;
  CliSession::ReplyEnd end;
  const std::string reply = s.CollectReply(kQuietMs, kReplyWindowMs, nullptr, &end);
  // A reply that ended by falling quiet is reported as it is, and an empty one not at all; only a
  // cut reply carries a limit and its explanation.
  if (end != CliSession::ReplyEnd::TimeLimit && end != CliSession::ReplyEnd::SizeLimit) {
    if (!reply.empty()) s.Report().Reply(reply);
    return;
  }
  const bool full = end == CliSession::ReplyEnd::SizeLimit;
  // The explanation names the limit that was hit: with a 2000 ms window and 40 bytes it reads
  // "after 2 s (40 bytes)", and a full buffer of N bytes reads "after N bytes".
  const std::string after = full ? std::to_string(reply.size()) + " bytes"
                                 : std::to_string(kReplyWindowMs / 1000) + " s (" +
                                       std::to_string(reply.size()) + " bytes)";
  s.Report().Reply(reply, full ? "size-limit" : "time-limit",
                   "after " + after + ", the line did not fall quiet");
}

int Send(CliSession& s, const CliOptions& o) {
  // Text that is not a module command is refused before any port opens, unless --raw asks for it
  // to go out unchanged.
  if (!commands::IsModuleCommand(o.words[0]) && !o.Has("--raw"))
    return s.Report().Error(Kind::Usage,
                            "\"" + ShownLine(o.words[0]) +
                                "\" is not a module command (QX_CMD#, one of the letters A C F H "
                                "I L P T U, and its argument); --raw sends it as it is");
  if (int status = s.Open()) return status;
  bool sent = false;
  const bool confirmed = s.Send(o.words[0], false, &sent);
  // A send that never went out is a port error; otherwise the reply is shown, and the status is 0
  // or 1 by the confirmation alone.
  if (!sent) return s.Report().Error(Kind::Port, "nothing was sent: the port's line is gone");
  ReportReply(s);
  return confirmed ? 0 : 1;
}

int ReadMemory(CliSession& s, const CliOptions& o) {
  // By default the range covers the whole map, 0x00 to 0xFF; either end can be narrowed, and
  // CliNumber checks each one against that range.
  long from = 0, to = 0xFF;
  if (o.Has("--from") && !CliNumber(o.Value("--from"), 0, 0xFF, &from))
    return s.Report().Error(Kind::Usage, "--from needs an address 0x00 to 0xFF");
  if (o.Has("--to") && !CliNumber(o.Value("--to"), 0, 0xFF, &to))
    return s.Report().Error(Kind::Usage, "--to needs an address 0x00 to 0xFF");
  // Equal ends are allowed and read a single byte; only a reversed range is refused.
  if (to < from) return s.Report().Error(Kind::Usage, "--to comes before --from");
  if (!o.Has("-o")) return s.Report().Error(Kind::Usage, "read-memory needs -o FILE.hex");
  // The usage, echo and output-file checks all come before Open, so a bad request never touches
  // the module.
  if (int status = s.NeedsEcho("read-memory")) return status;
  std::string error;
  OutputFile out(o.Value("-o"));
  if (!out.Open(&error)) return s.Report().Error(Kind::File, error);
  if (int status = s.Open()) return status;

  // The range is inclusive: --from 0x10 --to 0x1F gives a count of 16.
  const int count = static_cast<int>(to - from + 1);
  MemoryBytes bytes;
  // Read may stop short; bytes then keeps what did arrive, and its size is the "read" figure in
  // the message.
  const bool whole = s.Read(static_cast<int>(from), count, &bytes);
  const int read = static_cast<int>(bytes.size());
  const std::string said =
      std::to_string(read) + " of " + std::to_string(count) + " bytes read into ";
  if (whole) {
    if (!out.Commit(WriteIntelHex(bytes), &error)) return s.Report().Error(Kind::File, error);
    s.Report().Saved(said + o.Value("-o"), o.Value("-o"), read, false);
    return 0;
  }
  // A partial image never replaces a file: it goes to a new one beside it.
  std::string partial;
  // With nothing read there is nothing to write; otherwise WriteNewFileBeside names a new file,
  // returning an empty reason on success and filling partial with its name.
  const std::string why =
      bytes.empty() ? "no byte was read"
                    : WriteNewFileBeside(o.Value("-o"), "partial", WriteIntelHex(bytes), &partial);
  if (!why.empty()) {
    s.Report().Unsaved("nothing was saved (" + why + "); " + o.Value("-o") + " is left as it was");
  } else {
    s.Report().Saved(
        said + partial + " (the read was not complete; " + o.Value("-o") + " is left as it was)",
        partial, read, true);
  }
  // The read's line log goes to the report whether or not a partial file was saved, and any
  // incomplete read exits with 1.
  s.Report().Lines(s.LastReadLines());
  return 1;
}

// Opens the port only here, after the caller has refused bad input, and returns Write's status
// unchanged.
int WriteBytes(CliSession& s, const MemoryBytes& bytes, bool verify, ModuleType moduleType) {
  if (int status = s.Open()) return status;
  return s.Write(bytes, moduleType, verify);
}

int WriteMemory(CliSession& s, const CliOptions& o) {
  std::string text;
  // The image is read in whole, up to kLargestImageFile bytes, and any reason it cannot be read
  // ends the command before the port opens.
  if (const std::string why = ReadWholeFile(o.words[0], kLargestImageFile, &text); !why.empty())
    return s.Report().Error(Kind::File, why);
  MemoryBytes bytes;
  FileError fault;
  if (!ParseIntelHex(text, &bytes, &fault))
    return s.Report().Error(Kind::File, o.words[0] + ": " + fault.Text() + "; nothing was written");
  if (bytes.empty()) return s.Report().Error(Kind::File, o.words[0] + " holds no bytes");
  if (o.Has("--verify")) {
    // Only --verify needs the echo; a plain write goes ahead without that check.
    if (int status = s.NeedsEcho("--verify")) return status;
  }
  // Uses the session's module type, whereas the setting commands below always write as a
  // transceiver.
  return WriteBytes(s, bytes, o.Has("--verify"), s.Type());
}

int SaveProfile(CliSession& s, const CliOptions& o) {
  if (!o.Has("-o")) return s.Report().Error(Kind::Usage, "save-profile needs -o FILE.json");
  if (int status = s.NeedsEcho("save-profile")) return status;
  std::string error;
  OutputFile out(o.Value("-o"));
  if (!out.Open(&error)) return s.Report().Error(Kind::File, error);
  if (int status = s.Open()) return status;
  ModuleProfile profile;
  profile.moduleType = s.Type();
  // The profile keeps the session's module type beside all kModuleMemorySize bytes; a read that
  // misses any address shows the read's lines and saves nothing.
  if (!s.Read(0, kModuleMemorySize, &profile.memory)) {
    s.Report().Lines(s.LastReadLines());
    return s.Report().Failed("the module did not answer at every address; nothing was saved");
  }
  // The note records the --port value and the local time in ISO form, so a profile shows where and
  // when it was taken.
  profile.note = "saved from " + o.Value("--port") + " at " +
                 QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  if (!out.Commit(ProfileText(profile), &error)) return s.Report().Error(Kind::File, error);
  s.Report().Saved("256 bytes saved to " + o.Value("-o"), o.Value("-o"), kModuleMemorySize, false);
  return 0;
}

int Apply(CliSession& s, const CliOptions& o) {
  std::string text;
  if (const std::string why = ReadWholeFile(o.words[0], kLargestProfileFile, &text); !why.empty())
    return s.Report().Error(Kind::File, why);
  ModuleProfile profile;
  FileError fault;
  if (!ParseProfile(text, &profile, &fault))
    return s.Report().Error(Kind::File, o.words[0] + ": " + fault.Text() + "; nothing was sent");
  // The profile's own type is checked before Open, so a profile that cannot be applied never
  // touches the port.
  if (profile.moduleType == ModuleType::TransmitOnly)
    return s.Report().Error(Kind::File, o.words[0] +
                                            " is for a transmit-only module, which cannot be "
                                            "read back: apply needs an RS or TRS module");
  if (int status = s.Open()) return status;
  return s.Apply(profile);
}

// The memory settings of the window's buttons: the same bytes, written by
// the write job with echo check whatever the module type, as the buttons do.
MemoryBytes BytesOf(int first, const std::vector<std::string>& texts) {
  MemoryBytes bytes;
  // Each text is read as hexadecimal and lands at the next address from first: {"12","34"} with
  // first 0x10 puts 0x12 at 0x10 and 0x34 at 0x11.
  for (size_t i = 0; i < texts.size(); ++i)
    bytes[first + static_cast<int>(i)] = static_cast<uint8_t>(std::stoi(texts[i], nullptr, 16));
  return bytes;
}

int FrequencyReset(CliSession& s, const CliOptions& o) {
  const std::string set = o.Value("--set");
  if (set != "lower" && set != "higher")
    return s.Report().Error(Kind::Usage, "frequency-reset needs --set lower or --set higher");
  CC1000_Calc calc;
  // The set name picks the frequency set; only its second member goes to ResetChannelTable, whose
  // texts fill the addresses from kFirstTransmitBlock.
  const FrequencySet frequencies = set == "higher" ? FillHigherSet() : FillLowerSet();
  const std::vector<std::string> table = ResetChannelTable(calc, frequencies.second);
  return WriteBytes(s, BytesOf(memory_map::kFirstTransmitBlock, table), o.Has("--verify"),
                    ModuleType::Transceiver);
}

int Calibrate(CliSession& s, const CliOptions&) {
  if (int status = s.Open()) return status;
  bool sent = false;
  // Unlike send, no reply is collected after calibration; the status is only whether the command
  // was confirmed.
  const bool confirmed = s.Send(commands::Calibrate(), true, &sent);
  if (!sent) return s.Report().Error(Kind::Port, "nothing was sent: the port's line is gone");
  return confirmed ? 0 : 1;
}

// The offered rates on either side of `text` ("9592 and 9615"), or "".
std::string NearestRates(const std::vector<std::string>& rates, const std::string& text) {
  // Only plain digit strings of at most six digits are looked up, which keeps stoi in range;
  // anything else gives no suggestion.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return "";
  const int wanted = std::stoi(text);
  // Finds the first offered rate above the wanted one in the ascending list: for 9600 that is
  // 9615, and the rate before it gives "9592 and 9615".
  auto above = std::find_if(rates.begin(), rates.end(),
                            [&](const std::string& rate) { return std::stoi(rate) > wanted; });
  // Below the lowest rate only the lowest is offered, and above the highest only the highest.
  if (above == rates.begin()) return *above;
  if (above == rates.end()) return rates.back();
  return *(above - 1) + " and " + *above;
}

int CustomBaud(CliSession& s, const CliOptions& o) {
  const std::vector<std::string> rates = CustomBaudRates();
  // The rate must match one of the offered texts exactly, so "09600" is refused even when 9600 is
  // offered.
  if (std::find(rates.begin(), rates.end(), o.words[0]) == rates.end()) {
    const std::string nearest = NearestRates(rates, o.words[0]);
    return s.Report().Error(
        Kind::Usage, "custom-baud takes a rate the module offers: 300 to 83333 (\"" + o.words[0] +
                         "\" is none" + (nearest.empty() ? "" : "; the nearest: " + nearest) +
                         "; every one: daxo-cli custom-baud --list)");
  }
  // The four bytes for the rate go to consecutive addresses from kBaudDivisorLow.
  const std::array<std::string, 4> bytes = CustomBaudBytes(std::stoi(o.words[0]));
  return WriteBytes(s, BytesOf(memory_map::kBaudDivisorLow, {bytes.begin(), bytes.end()}),
                    o.Has("--verify"), ModuleType::Transceiver);
}

// Two bytes of exactly two hexadecimal digits each. The window writes what
// its boxes hold ("1", "123", an empty box) unchanged; a production tool
// refuses those rather than put a byte of unknown meaning on the module.
int GroupId(CliSession& s, const CliOptions& o) {
  for (const std::string& word : o.words) {
    // Every word is checked before any port opens, and one bad byte refuses the whole command.
    if (word.size() != 2 || !IsHexText(word))
      return s.Report().Error(Kind::Usage,
                              "group-id takes two bytes as two upper-case hexadecimal digits "
                              "each, such as: group-id 12 34");
  }
  return WriteBytes(s, BytesOf(memory_map::kGroupIdFirst, o.words), o.Has("--verify"),
                    ModuleType::Transceiver);
}

// The channel table from the module (read as read-memory reads) or from an
// image, decoded channel by channel.
int ChannelPlan(CliSession& s, const CliOptions& o) {
  using namespace memory_map;
  MemoryBytes bytes;
  // With --image the table comes from a file and needs no port or echo; without it, the module is
  // read.
  if (o.Has("--image")) {
    const std::string path = o.Value("--image");
    std::string text;
    if (const std::string why = ReadWholeFile(path, kLargestImageFile, &text); !why.empty())
      return s.Report().Error(Kind::File, why);
    FileError fault;
    if (!ParseIntelHex(text, &bytes, &fault))
      return s.Report().Error(Kind::File, path + ": " + fault.Text());
    // Checks the table's addresses in order and stops at the first one the image lacks, so the
    // message names the lowest gap.
    for (int a = kFirstTransmitBlock; a < kFirstTransmitBlock + kChannelTableBytes; ++a) {
      if (!bytes.count(a))
        return s.Report().Error(Kind::File,
                                path + " holds no byte at " + AddressName(a) +
                                    ": a channel table is the 120 bytes from 0x58 to 0xCF");
    }
  } else {
    if (int status = s.NeedsEcho("channel-plan --port")) return status;
    if (int status = s.Open()) return status;
    // A read that does not deliver every table byte shows its lines and fails.
    if (!s.Read(kFirstTransmitBlock, kChannelTableBytes, &bytes)) {
      s.Report().Lines(s.LastReadLines());
      return s.Report().Failed("the module did not give the whole channel table");
    }
  }
  channel_plan::Table table;
  for (int i = 0; i < kChannelTableBytes; ++i)
    table[static_cast<size_t>(i)] = bytes.at(kFirstTransmitBlock + i);
  // The session's type chooses how the channels decode, even when the bytes came from --image.
  const bool transmitOnly = s.Type() == ModuleType::TransmitOnly;
  const std::vector<channel_plan::Channel> channels = channel_plan::Decode(table, transmitOnly);
  for (const auto& channel : channels) s.Report().Channel(channel, transmitOnly);
  // The final status comes from PlanResult, given the decoded channels and whether KnownTable
  // recognises the table.
  return s.Report().PlanResult(channels, channel_plan::KnownTable(table, transmitOnly));
}

}  // namespace

int RunCommand(CliSession& session, const CliOptions& options) {
  using Run = int (*)(CliSession&, const CliOptions&);
  // Built once. options.command must be one of these keys, since at() throws std::out_of_range for
  // any other name.
  static const std::map<std::string, Run> runs = {
      {"send", Send},
      {"read-memory", ReadMemory},
      {"write-memory", WriteMemory},
      {"save-profile", SaveProfile},
      {"apply", Apply},
      {"frequency-reset", FrequencyReset},
      {"calibrate", Calibrate},
      {"custom-baud", CustomBaud},
      {"group-id", GroupId},
      {"channel-plan", ChannelPlan},
  };
  return runs.at(options.command)(session, options);
}
