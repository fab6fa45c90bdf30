// SPDX-License-Identifier: GPL-3.0-or-later
// The channel plan: what the ten channels of a module's channel table are
// on. The inverse of the register calculator: an entry's frequency word and
// reference divider give back the frequency the synthesiser makes, and from
// it the radio frequency received or sent.
//
//   synthesiser frequency = (word + 8192) × f_ref / 16384, f_ref = 16 MHz / divider
//   receive entry:  FREQ_2A FREQ_1A FREQ_0A PLL; the word is FREQ_2A FREQ_1A 00, FREQ_0A
//                   is 0 (oscillator 150 kHz below the radio frequency) or 1 (above)
//   transmit entry: FREQ_2B FREQ_1B FREQ_0B PLL; the word is for the lower tone,
//                   32 kHz below the transmit centre frequency
//   PLL = divider << 3
//
// An entry the calculator could not have made (a divider it never chooses,
// a receive word outside the range it accepts, a side byte other than 0 or
// 1) is flagged with the reason and given no frequency. The transmit
// frequencies use the calculator's whole-hertz reference (2 285 714 Hz for
// divider 7), as its own figures do: they sit 1.25e-7 below what 16 MHz / 7
// makes, about 290 Hz at 2.3 GHz.
//
// Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "memory/memory_map.h"

namespace channel_plan {

using Entry = std::array<uint8_t, memory_map::kEntryBytes>;
// The whole table as the memory holds it, from the first transmit block (0x58).
using Table = std::array<uint8_t, memory_map::kChannelTableBytes>;

enum class Oscillator { None, Below, Above };  // where a receive entry's oscillator lies

struct DecodedEntry {
  bool valid = false;
  std::string why;      // why the entry is not valid; empty when it is
  int refDiv = 0;       // the PLL byte's divider; 0: the byte holds none
  uint32_t word = 0;    // the frequency word as the synthesiser takes it
  double synthMHz = 0;  // what the synthesiser makes (valid entries only)
  double radioMHz = 0;  // the radio frequency received or the transmit centre
  Oscillator oscillator = Oscillator::None;
};

DecodedEntry DecodeReceiveEntry(const Entry& entry);
DecodedEntry DecodeTransmitEntry(const Entry& entry);

struct Channel {
  int number = 0;
  // For a transmit-only module the receive block holds a transmit entry,
  // decoded as one (its oscillator is then None).
  DecodedEntry receive;
  DecodedEntry transmit;
  bool firstBlockEqual = true;  // the first transmit block's entry is the transmit block's
  bool Valid() const { return receive.valid && transmit.valid; }
  // Why the channel is not valid, each side that is not ("receive: PLL
  // byte 0x52 is …; transmit: …"); "" when it is.
  std::string Why() const;
};

std::vector<Channel> Decode(const Table& table, bool transmitOnly);

// The table from 120 hex texts ("3F") (as the program computes them); false
// when a text is not a byte.
bool TableFromTexts(const std::vector<std::string>& texts, Table* table);

// When the table is, byte for byte, one the program writes itself, its
// code ("reset-lower", "reset-higher", "frequency-tables-trs",
// "frequency-tables-ts"); else "". The "Frequency Tables" page's default
// channels count for the receive and transmit blocks alone, which is all
// that page writes.
std::string KnownTable(const Table& table, bool transmitOnly);
// A code's name in words ("the lower set of the frequency reset (\"SET\")"); "" for "".
std::string KnownTableText(const std::string& code);
// The two at once: the name of the table, or "".
std::string KnownTableName(const Table& table, bool transmitOnly);

// The plan as CSV (RFC 4180, CR LF): a header, then a row per channel:
// channel,rx_mhz,rx_oscillator,rx_ref_div,tx_mhz,tx_ref_div,valid,why,first_block_equal
std::string PlanCsv(const std::vector<Channel>& channels);

// The entry's divider as a number, "" when its PLL byte holds none.
std::string DividerText(const DecodedEntry& entry);

// "below", "above" or "" (a transmit entry).
const char* OscillatorText(Oscillator oscillator);

// The reference dividers the calculator can choose.
bool ReceiveDividerPossible(int divider);
bool TransmitDividerPossible(int divider);

}  // namespace channel_plan
