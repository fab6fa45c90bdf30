// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/channel_plan.h"

#include <cstdio>

#include "common/hex_text.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_table.h"

namespace channel_plan {

namespace {

constexpr double kReferenceHz = 16e6;
constexpr double kIntermediateMHz = 0.15;
constexpr double kHalfToneMHz = 0.032;
// The frequency words the calculator accepts, both included.
constexpr uint32_t kLowestWord = 4194304;
constexpr uint32_t kHighestWord = 16751615;
// It checks a receive word on the division ratio rounded to a half; with
// exact ratios it then moves the word by up to a quarter ratio (4096) and
// rounds it to 256, so a receive word it writes may lie that far outside.
constexpr uint32_t kReceiveSlack = 4096 + 128;
// The receive reference frequencies it accepts, in MHz, both included.
constexpr double kLowestReceiveReference = 1.053;
constexpr double kHighestReceiveReference = 2.46;

// A register byte in a message: "0x3F".
std::string Hex(int value) { return "0x" + HexDigits(static_cast<unsigned>(value)); }

// The divider of a PLL byte, or 0 when the byte holds bits beside it.
int DividerOf(uint8_t pll) { return (pll & 0x07) == 0 ? pll >> 3 : 0; }

// Checks the word and works out what the synthesiser makes; the reference
// frequency is in Hz as the calculator takes it.
bool Synthesise(uint32_t word, double referenceHz, uint32_t slack, DecodedEntry* decoded) {
  decoded->word = word;
  const uint32_t lowest = kLowestWord - slack, highest = kHighestWord + slack;
  if (word < lowest || word > highest) {
    decoded->why = "frequency word " + std::to_string(word) + " lies outside " +
                   std::to_string(lowest) + " to " + std::to_string(highest);
    return false;
  }
  decoded->synthMHz = (static_cast<double>(word) + 8192) * referenceHz / 16384 / 1e6;
  return true;
}

}  // namespace

bool ReceiveDividerPossible(int divider) {
  if (divider < 1 || divider > 16) return false;
  const double reference = 16.0 / divider;
  return reference >= kLowestReceiveReference && reference <= kHighestReceiveReference;
}

bool TransmitDividerPossible(int divider) { return divider == 7 || divider == 10; }

DecodedEntry DecodeReceiveEntry(const Entry& entry) {
  DecodedEntry decoded;
  decoded.refDiv = DividerOf(entry[3]);
  if (!ReceiveDividerPossible(decoded.refDiv)) {
    decoded.why = "PLL byte " + Hex(entry[3]) + " is no receive divider (7 to 15)";
    return decoded;
  }
  if (entry[2] > 1) {
    decoded.why =
        "FREQ_0A " + Hex(entry[2]) + " is neither 0x00 (oscillator below) nor 0x01 (above)";
    return decoded;
  }
  const uint32_t word = (static_cast<uint32_t>(entry[0]) << 16) | (entry[1] << 8);
  if (!Synthesise(word, kReferenceHz / decoded.refDiv, kReceiveSlack, &decoded)) return decoded;
  const bool above = entry[2] == 1;
  decoded.oscillator = above ? Oscillator::Above : Oscillator::Below;
  decoded.radioMHz = decoded.synthMHz + (above ? -kIntermediateMHz : kIntermediateMHz);
  decoded.valid = true;
  return decoded;
}

DecodedEntry DecodeTransmitEntry(const Entry& entry) {
  DecodedEntry decoded;
  decoded.refDiv = DividerOf(entry[3]);
  if (!TransmitDividerPossible(decoded.refDiv)) {
    decoded.why = "PLL byte " + Hex(entry[3]) + " is no transmit divider (7 or 10)";
    return decoded;
  }
  const uint32_t word =
      (static_cast<uint32_t>(entry[0]) << 16) | (entry[1] << 8) | static_cast<uint32_t>(entry[2]);
  // The calculator's transmit reference is a whole number of Hz (2 285 714 for 7).
  const double referenceHz = static_cast<double>(16000000 / decoded.refDiv);
  if (!Synthesise(word, referenceHz, 0, &decoded)) return decoded;
  decoded.radioMHz = decoded.synthMHz + kHalfToneMHz;
  decoded.valid = true;
  return decoded;
}

std::vector<Channel> Decode(const Table& table, bool transmitOnly) {
  using namespace memory_map;
  auto entryAt = [&](int block, int channel) {
    Entry entry;
    const int from = EntryAddress(block, channel) - kFirstTransmitBlock;
    for (int i = 0; i < kEntryBytes; ++i)
      entry[static_cast<size_t>(i)] = table[static_cast<size_t>(from + i)];
    return entry;
  };
  std::vector<Channel> channels;
  for (int n = 0; n < kChannels; ++n) {
    Channel channel;
    channel.number = n;
    const Entry receive = entryAt(kReceiveBlock, n);
    const Entry transmit = entryAt(kTransmitBlock, n);
    channel.receive = transmitOnly ? DecodeTransmitEntry(receive) : DecodeReceiveEntry(receive);
    channel.transmit = DecodeTransmitEntry(transmit);
    channel.firstBlockEqual = entryAt(kFirstTransmitBlock, n) == transmit;
    channels.push_back(channel);
  }
  return channels;
}

std::string KnownTableName(const Table& table, bool transmitOnly) {
  CC1000_Calc calc;
  // The computed texts against the table's bytes from `from` to its end.
  auto same = [&](const std::vector<std::string>& texts, size_t from) {
    if (texts.size() + from != table.size()) return false;
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] != HexTexts(&table[from + i], 1)[0]) return false;
    return true;
  };
  if (!transmitOnly) {
    if (same(ResetChannelTable(calc, FillLowerSet().second), 0))
      return "the lower set of the frequency reset (\"SET\")";
    if (same(ResetChannelTable(calc, FillHigherSet().second), 0))
      return "the higher set of the frequency reset (\"SET\")";
  }
  const ChannelFrequencies boxes = {420, 421, 422, 423, 424, 425, 426, 427, 428, 429};
  const size_t blocks = memory_map::kReceiveBlock - memory_map::kFirstTransmitBlock;
  if (!transmitOnly && same(ReceiverChannelTable(calc, boxes), blocks))
    return "the \"Frequency Tables\" page's default channels (\"Update TRS\")";
  if (transmitOnly && same(TransmitOnlyChannelTable(calc, boxes, false), blocks))
    return "the \"Frequency Tables\" page's default channels (\"Update TS\")";
  return "";
}

std::string Channel::Why() const {
  if (!receive.valid) return "receive: " + receive.why;
  if (!transmit.valid) return "transmit: " + transmit.why;
  return "";
}

const char* OscillatorText(Oscillator oscillator) {
  switch (oscillator) {
    case Oscillator::Below:
      return "below";
    case Oscillator::Above:
      return "above";
    case Oscillator::None:
      break;
  }
  return "";
}

std::string PlanCsv(const std::vector<Channel>& channels) {
  auto field = [](const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  auto mhz = [](const DecodedEntry& entry) {
    if (!entry.valid) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", entry.radioMHz);
    return std::string(text);
  };
  std::string csv =
      "channel,rx_mhz,rx_oscillator,rx_ref_div,tx_mhz,tx_ref_div,valid,why,first_block_equal\r\n";
  for (const Channel& c : channels) {
    const std::string why = c.Why();
    csv += std::to_string(c.number) + "," + mhz(c.receive) + "," +
           OscillatorText(c.receive.oscillator) + "," + std::to_string(c.receive.refDiv) + "," +
           mhz(c.transmit) + "," + std::to_string(c.transmit.refDiv) + "," +
           (c.Valid() ? "yes" : "no") + "," + field(why) + "," +
           (c.firstBlockEqual ? "yes" : "no") + "\r\n";
  }
  return csv;
}

bool TableFromTexts(const std::vector<std::string>& texts, Table* table) {
  if (texts.size() != table->size()) return false;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].size() != 2 || digit(texts[i][0]) < 0 || digit(texts[i][1]) < 0) return false;
    (*table)[i] = static_cast<uint8_t>(digit(texts[i][0]) * 16 + digit(texts[i][1]));
  }
  return true;
}

}  // namespace channel_plan
