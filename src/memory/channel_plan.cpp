// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/channel_plan.h"

#include <cstdio>

#include "common/csv_field.h"
#include "common/hex_text.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_table.h"

namespace channel_plan {

namespace {

constexpr double kReferenceHz = 16e6;
constexpr double kIntermediateMHz = 0.15;
constexpr double kHalfToneMHz = 0.032;
// The receive words the calculator accepts, both included.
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

// What the synthesiser makes of a word; the reference frequency is in Hz
// as the calculator takes it.
double SynthesiserMHz(uint32_t word, double referenceHz) {
  return (static_cast<double>(word) + 8192) * referenceHz / 16384 / 1e6;
}

// The calculator checks the receive word only: a transmit word is whatever
// the transmit frequency asks for, down to the band's lowest channels.
bool ReceiveWordPossible(uint32_t word, DecodedEntry* decoded) {
  const uint32_t lowest = kLowestWord - kReceiveSlack, highest = kHighestWord + kReceiveSlack;
  if (word >= lowest && word <= highest) return true;
  decoded->why = "frequency word " + std::to_string(word) + " lies outside " +
                 std::to_string(lowest) + " to " + std::to_string(highest);
  return false;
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
  decoded.word = word;
  if (!ReceiveWordPossible(word, &decoded)) return decoded;
  decoded.synthMHz = SynthesiserMHz(word, kReferenceHz / decoded.refDiv);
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
  decoded.word = word;
  decoded.synthMHz = SynthesiserMHz(word, static_cast<double>(16000000 / decoded.refDiv));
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

std::string KnownTable(const Table& table, bool transmitOnly) {
  CC1000_Calc calc;
  // The computed texts against the table's bytes from `from` to its end.
  auto same = [&](const std::vector<std::string>& texts, size_t from) {
    if (texts.size() + from != table.size()) return false;
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] != HexTexts(&table[from + i], 1)[0]) return false;
    return true;
  };
  if (!transmitOnly) {
    if (same(ResetChannelTable(calc, FillLowerSet().second), 0)) return "reset-lower";
    if (same(ResetChannelTable(calc, FillHigherSet().second), 0)) return "reset-higher";
  }
  const ChannelFrequencies boxes = {420, 421, 422, 423, 424, 425, 426, 427, 428, 429};
  const size_t blocks = memory_map::kReceiveBlock - memory_map::kFirstTransmitBlock;
  if (!transmitOnly && same(ReceiverChannelTable(calc, boxes), blocks))
    return "frequency-tables-trs";
  if (transmitOnly && same(TransmitOnlyChannelTable(calc, boxes, false), blocks))
    return "frequency-tables-ts";
  return "";
}

std::string KnownTableText(const std::string& code) {
  if (code == "reset-lower") return "the lower set of the frequency reset (\"SET\")";
  if (code == "reset-higher") return "the higher set of the frequency reset (\"SET\")";
  if (code == "frequency-tables-trs")
    return "the \"Frequency Tables\" page's default channels (\"Update TRS\")";
  if (code == "frequency-tables-ts")
    return "the \"Frequency Tables\" page's default channels (\"Update TS\")";
  return "";
}

std::string KnownTableName(const Table& table, bool transmitOnly) {
  return KnownTableText(KnownTable(table, transmitOnly));
}

std::string Channel::Why() const {
  std::string why;
  if (!receive.valid) why = "receive: " + receive.why;
  if (!transmit.valid) why += (why.empty() ? "" : "; ") + ("transmit: " + transmit.why);
  return why;
}

std::string DividerText(const DecodedEntry& entry) {
  return entry.refDiv == 0 ? "" : std::to_string(entry.refDiv);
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
           OscillatorText(c.receive.oscillator) + "," + DividerText(c.receive) + "," +
           mhz(c.transmit) + "," + DividerText(c.transmit) + "," + (c.Valid() ? "yes" : "no") +
           "," + CsvField(why) + "," + (c.firstBlockEqual ? "yes" : "no") + "\r\n";
  }
  return csv;
}

bool TableFromTexts(const std::vector<std::string>& texts, Table* table) {
  if (texts.size() != table->size()) return false;
  for (size_t i = 0; i < texts.size(); ++i) {
    const int value = HexByteValue(texts[i], true);
    if (value < 0) return false;
    (*table)[i] = static_cast<uint8_t>(value);
  }
  return true;
}

}  // namespace channel_plan
