// SPDX-License-Identifier: GPL-3.0-or-later
// The channel plan against the register calculator: what the calculator
// writes decodes back to the frequencies it reports, and damaged entries
// are flagged, never decoded into a number that looks real.
#include <gtest/gtest.h>

#include <cmath>

#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "memory/channel_plan.h"
#include "memory/channel_table.h"

namespace {

using channel_plan::DecodeReceiveEntry;
using channel_plan::DecodeTransmitEntry;
using channel_plan::Entry;
using channel_plan::Oscillator;

Entry ReceiveEntryOf(const CC1000_Calc& calc) {
  return {static_cast<uint8_t>(calc.Freq2A), static_cast<uint8_t>(calc.Freq1A),
          static_cast<uint8_t>(calc.Freq0A), static_cast<uint8_t>(calc.RxRefDiv * 8)};
}

Entry TransmitEntryOf(const CC1000_Calc& calc) {
  return {static_cast<uint8_t>(calc.Freq2B), static_cast<uint8_t>(calc.Freq1B),
          static_cast<uint8_t>(calc.Freq0B), static_cast<uint8_t>(calc.TxRefDiv * 8)};
}

// One step of a frequency word, in MHz, at a reference divider.
double WordStepMHz(int divider) { return 16.0 / divider / 16384; }

// The calculator's whole range, in MHz: the receive words it accepts at
// the highest and lowest receive references.
constexpr double kLowestMHz = 273.5, kHighestMHz = 2337.8;

// Decoding what the calculator computes lands on what it reports as
// reached: exactly for the receive side in optimised mode (its words are
// whole multiples of 8192), within the rounding of the stored word
// otherwise. At every frequency of its range, both transmit dividers
// (below and above 500 MHz), with and without offsets.
TEST(ChannelPlanTest, DecodingTheCalculatorsEntriesGivesTheFrequenciesItReached) {
  int checked = 0, nothingFound = 0;
  for (double f = kLowestMHz; f <= kHighestMHz; f += 0.731) {
    for (const auto& [offset, optimised] : {std::pair{0.0, true}, std::pair{0.07, true},
                                            std::pair{0.06, false}, std::pair{0.0, false}}) {
      CC1000_Calc calc;  // a fresh one: nothing left from the frequency before
      calc.Calculate(f, 0, offset, optimised);
      SCOPED_TRACE(testing::Message()
                   << f << " MHz, offset " << offset << ", optimised " << optimised);
      if (calc.RxRefDiv == 0) {  // no receive setting: only at the range's very ends
        EXPECT_TRUE(f < kLowestMHz + 1 || f > kHighestMHz - 1);
        ++nothingFound;
        continue;
      }
      const auto rx = DecodeReceiveEntry(ReceiveEntryOf(calc));
      ASSERT_TRUE(rx.valid) << rx.why;
      EXPECT_EQ(rx.refDiv, calc.RxRefDiv);
      EXPECT_EQ(rx.oscillator, calc.LowSideLo ? Oscillator::Below : Oscillator::Above);
      const double rxTolerance = optimised ? 1e-9 : 128 * WordStepMHz(calc.RxRefDiv);
      EXPECT_NEAR(rx.radioMHz, calc.RxFreq, rxTolerance);
      const auto tx = DecodeTransmitEntry(TransmitEntryOf(calc));
      ASSERT_TRUE(tx.valid) << tx.why;
      EXPECT_EQ(tx.refDiv, f >= 500 ? 7 : 10);
      // The calculator's report adds 0.032 of a step to the word it rounded.
      EXPECT_NEAR(tx.radioMHz, calc.TxFreq + offset, 1.04 * WordStepMHz(calc.TxRefDiv));
      ++checked;
    }
  }
  EXPECT_GT(checked, 11000);
  EXPECT_LT(nothingFound, 10);
}

// Whole tables as the program writes them for a module with a receiver
// (TRS) and a transmit-only one (TS), ten channels at a time across the
// range: every channel valid, near the channel asked for.
TEST(ChannelPlanTest, EveryTableTheProgramWritesAcrossTheRangeIsValid) {
  int tables = 0;
  for (double low = kLowestMHz + 1; low + 9 * 0.9 < kHighestMHz - 1; low += 37.3) {
    ChannelFrequencies f;
    for (size_t n = 0; n < f.size(); ++n) f[n] = low + 0.9 * static_cast<double>(n);
    SCOPED_TRACE(testing::Message() << "channels from " << low << " MHz");
    CC1000_Calc calc;
    std::vector<std::string> firstBlock(40, "00");
    const std::vector<std::string> receiver = ReceiverChannelTable(calc, f);
    std::vector<std::string> trs = firstBlock;
    trs.insert(trs.end(), receiver.begin(), receiver.end());
    for (bool optimised : {false, true}) {
      const std::vector<std::string> blocks = TransmitOnlyChannelTable(calc, f, optimised);
      std::vector<std::string> ts = firstBlock;
      ts.insert(ts.end(), blocks.begin(), blocks.end());
      for (const auto& [texts, transmitOnly] : {std::pair{ResetChannelTable(calc, f), false},
                                                std::pair{trs, false}, std::pair{ts, true}}) {
        channel_plan::Table table;
        ASSERT_TRUE(channel_plan::TableFromTexts(texts, &table));
        const auto channels = channel_plan::Decode(table, transmitOnly);
        for (const auto& channel : channels) {
          EXPECT_TRUE(channel.Valid()) << channel.number << ": " << channel.Why();
          // Near the channel asked for: the optimised ratio moves it by up
          // to a quarter of a reference, the offsets by tens of kHz.
          EXPECT_NEAR(channel.receive.radioMHz, f[static_cast<size_t>(channel.number)], 0.7);
          EXPECT_NEAR(channel.transmit.radioMHz, f[static_cast<size_t>(channel.number)], 0.7);
        }
      }
    }
    ++tables;
  }
  EXPECT_GT(tables, 50);
}

// A module holding what "SET" writes: its ten channels in order, each
// where the calculator put it, both transmit blocks alike.
TEST(ChannelPlanTest, TheResetTablesDecodeToTheirChannelsInOrder) {
  const struct {
    FrequencySet set;
    const char* name;
  } sets[] = {{FillLowerSet(), "the lower set of the frequency reset (\"SET\")"},
              {FillHigherSet(), "the higher set of the frequency reset (\"SET\")"}};
  for (const auto& [set, name] : sets) {
    CC1000_Calc calc;
    channel_plan::Table table;
    ASSERT_TRUE(channel_plan::TableFromTexts(ResetChannelTable(calc, set.second), &table));
    EXPECT_EQ(channel_plan::KnownTableName(table, false), name);
    channel_plan::Table changed = table;
    changed[60] ^= 1;
    EXPECT_EQ(channel_plan::KnownTableName(changed, false), "");
    const auto channels = channel_plan::Decode(table, false);
    ASSERT_EQ(channels.size(), 10u);
    for (int n = 0; n < 10; ++n) {
      const auto& channel = channels[static_cast<size_t>(n)];
      calc.Calculate(set.second[static_cast<size_t>(n)], set.second[static_cast<size_t>(n)],
                     kResetOffset, true);
      EXPECT_EQ(channel.number, n);
      EXPECT_TRUE(channel.Valid()) << channel.receive.why << channel.transmit.why;
      EXPECT_TRUE(channel.firstBlockEqual);
      EXPECT_NEAR(channel.receive.radioMHz, calc.RxFreq, 1e-9) << n;
      EXPECT_NEAR(channel.transmit.radioMHz, calc.TxFreq + kResetOffset,
                  1.04 * WordStepMHz(calc.TxRefDiv))
          << n;
      // Within tens of kHz of the channel asked for.
      EXPECT_NEAR(channel.receive.radioMHz, set.second[static_cast<size_t>(n)] + kResetOffset, 0.1);
      if (n > 0) {
        EXPECT_GT(channel.receive.radioMHz, channels[static_cast<size_t>(n - 1)].receive.radioMHz);
      }
    }
  }
}

TEST(ChannelPlanTest, DamagedEntriesAreFlaggedWithTheirReason) {
  const struct {
    Entry entry;
    bool receive;
    const char* why;
  } cases[] = {
      {{0x65, 0xA0, 0x01, 0x52}, true, "PLL byte 0x52 is no receive divider"},  // bits beside it
      {{0x65, 0xA0, 0x01, 0x30},
       true,
       "PLL byte 0x30 is no receive divider"},  // 6: reference too high
      {{0x65, 0xA0, 0x01, 0x80}, true, "PLL byte 0x80 is no receive divider"},  // 16: too low
      {{0x65, 0xA0, 0x02, 0x78}, true, "FREQ_0A 0x02 is neither 0x00"},
      {{0x00, 0x10, 0x00, 0x78}, true, "frequency word 4096 lies outside"},
      {{0xFF, 0xFF, 0x01, 0x78}, true, "frequency word 16776960 lies outside"},
      {{0x43, 0xAE, 0x0E, 0x78}, false, "PLL byte 0x78 is no transmit divider (7 or 10)"},
      {{0x43, 0xAE, 0x0E, 0x51}, false, "PLL byte 0x51 is no transmit divider (7 or 10)"},
  };
  for (const auto& c : cases) {
    const auto decoded = c.receive ? DecodeReceiveEntry(c.entry) : DecodeTransmitEntry(c.entry);
    EXPECT_FALSE(decoded.valid) << c.why;
    EXPECT_EQ(decoded.why.rfind(c.why, 0), 0u) << decoded.why;
    EXPECT_EQ(decoded.radioMHz, 0) << c.why;
  }
  // A transmit word has no range of its own: the lowest channels of the
  // band ask for words far below the receive range.
  const auto low = DecodeTransmitEntry({0x2A, 0x9B, 0xB8, 0x50});
  EXPECT_TRUE(low.valid) << low.why;
  EXPECT_NEAR(low.radioMHz, (0x2A9BB8 + 8192) * WordStepMHz(10) + 0.032, 1e-9);
}

// A channel damaged on both sides says both, and a PLL byte with bits
// beside the divider shows no divider at all.
TEST(ChannelPlanTest, AChannelDamagedOnBothSidesSaysBothAndShowsNoDivider) {
  channel_plan::Table table{};
  channel_plan::Table::iterator receive = table.begin() + 40, transmit = table.begin() + 80;
  const uint8_t badReceive[] = {0x65, 0xA0, 0x01, 0x52}, badTransmit[] = {0x43, 0xAE, 0x0E, 0x78};
  std::copy(std::begin(badReceive), std::end(badReceive), receive);
  std::copy(std::begin(badTransmit), std::end(badTransmit), transmit);
  const auto channel = channel_plan::Decode(table, false)[0];
  EXPECT_EQ(channel.Why(),
            "receive: PLL byte 0x52 is no receive divider (7 to 15); "
            "transmit: PLL byte 0x78 is no transmit divider (7 or 10)");
  EXPECT_EQ(channel_plan::DividerText(channel.receive), "");
  EXPECT_EQ(channel_plan::DividerText(channel.transmit), "15");
  const std::string csv = channel_plan::PlanCsv({channel});
  EXPECT_NE(csv.find("\r\n0,,,,,15,no,receive: PLL byte 0x52"), std::string::npos) << csv;
}

// A transmit-only module's receive block holds transmit entries; a first
// transmit block that differs from the transmit block is said.
TEST(ChannelPlanTest, TransmitOnlyTablesAndDifferingFirstBlocks) {
  CC1000_Calc calc;
  const ChannelFrequencies f = {420, 421, 422, 423, 424, 425, 426, 427, 428, 429};
  channel_plan::Table table{};
  const std::vector<std::string> blocks = TransmitOnlyChannelTable(calc, f, false);
  std::vector<std::string> texts(40, "00");  // the first transmit block was never written
  texts.insert(texts.end(), blocks.begin(), blocks.end());
  ASSERT_TRUE(channel_plan::TableFromTexts(texts, &table));

  EXPECT_EQ(channel_plan::KnownTableName(table, true),
            "the \"Frequency Tables\" page's default channels (\"Update TS\")");
  const auto asTransmitOnly = channel_plan::Decode(table, true);
  for (const auto& channel : asTransmitOnly) {
    EXPECT_TRUE(channel.Valid()) << channel.number << channel.receive.why;
    EXPECT_EQ(channel.receive.oscillator, Oscillator::None);
    EXPECT_EQ(channel.receive.radioMHz, channel.transmit.radioMHz);
    EXPECT_FALSE(channel.firstBlockEqual);
  }
  // Read as a receiver's table, the transmit entries are not receive entries.
  const auto asReceiver = channel_plan::Decode(table, false);
  EXPECT_FALSE(asReceiver[0].receive.valid);
}

TEST(ChannelPlanTest, TablesFromTextsTakeOnlyWholeBytes) {
  channel_plan::Table table;
  std::vector<std::string> texts(120, "A5");
  EXPECT_TRUE(channel_plan::TableFromTexts(texts, &table));
  EXPECT_EQ(table[119], 0xA5);
  for (const char* bad : {" 1", "1 ", "a5", "G0", "", "123"}) {
    texts[7] = bad;
    EXPECT_FALSE(channel_plan::TableFromTexts(texts, &table)) << bad;
  }
  EXPECT_FALSE(channel_plan::TableFromTexts(std::vector<std::string>(80, "00"), &table));
}

}  // namespace
