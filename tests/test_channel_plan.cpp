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

// Decoding what the calculator computes lands on what it reports as
// reached: exactly for the receive side in optimised mode (its words are
// whole multiples of 8192), within one step of the word otherwise. Across
// the range where both words are ones the calculator accepts.
TEST(ChannelPlanTest, DecodingTheCalculatorsEntriesGivesTheFrequenciesItReached) {
  CC1000_Calc calc;
  int checked = 0;
  for (const auto& [from, to] : {std::pair{412.0, 499.9}, std::pair{590.0, 2330.0}}) {
    for (double f = from; f <= to; f += (to - from) / 150) {
      for (const auto& [offset, optimised] :
           {std::pair{0.0, true}, std::pair{0.07, true}, std::pair{0.06, false}}) {
        calc.Calculate(f, 0, offset, optimised);
        SCOPED_TRACE(testing::Message()
                     << f << " MHz, offset " << offset << ", optimised " << optimised);
        const auto rx = DecodeReceiveEntry(ReceiveEntryOf(calc));
        ASSERT_TRUE(rx.valid) << rx.why;
        EXPECT_EQ(rx.refDiv, calc.RxRefDiv);
        EXPECT_EQ(rx.oscillator, calc.LowSideLo ? Oscillator::Below : Oscillator::Above);
        const double rxTolerance = optimised ? 1e-9 : 128 * WordStepMHz(calc.RxRefDiv);
        EXPECT_NEAR(rx.radioMHz, calc.RxFreq, rxTolerance);
        const auto tx = DecodeTransmitEntry(TransmitEntryOf(calc));
        ASSERT_TRUE(tx.valid) << tx.why;
        EXPECT_EQ(tx.refDiv, calc.TxRefDiv);
        // The calculator's report adds 0.032 of a step to the word it rounded.
        EXPECT_NEAR(tx.radioMHz, calc.TxFreq + offset, 1.04 * WordStepMHz(calc.TxRefDiv));
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 600);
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
      {{0x3F, 0xFF, 0xFF, 0x50}, false, "frequency word 4194303 lies outside"},
  };
  for (const auto& c : cases) {
    const auto decoded = c.receive ? DecodeReceiveEntry(c.entry) : DecodeTransmitEntry(c.entry);
    EXPECT_FALSE(decoded.valid) << c.why;
    EXPECT_EQ(decoded.why.rfind(c.why, 0), 0u) << decoded.why;
    EXPECT_EQ(decoded.radioMHz, 0) << c.why;
  }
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
