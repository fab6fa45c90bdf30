// SPDX-License-Identifier: GPL-3.0-or-later
// Every command the lists of the Simple Settings page and the memory jobs send.
#include <gtest/gtest.h>

#include "protocol/command_texts.h"

namespace {

// Each case names a list, a position and the text expected for it. A position past a list's end,
// or a negative one, gives an empty command. A list's last valid position is its query form: uart
// 6 gives "QX_CMD#U?" and channel 10 gives "QX_CMD#C?".
TEST(CommandTexts, EveryListPosition) {
  struct Case {
    const char* list;
    int position;
    std::string command;
  };
  // The two power item lists feed Power below: the default list gives the lowercase "p" form (3
  // gives "QX_CMD#p3"), yet both lists' position 10 gives the same "QX_CMD#P?" query.
  const auto power = commands::PowerItems(false);
  const auto powerDefault = commands::PowerItems(true);
  std::vector<Case> cases = {
      {"uart", 0, "QX_CMD#U0"},
      {"uart", 4, "QX_CMD#U4"},
      {"uart", 5, "QX_CMD#U5"},
      {"uart", 6, "QX_CMD#U?"},
      {"uart", 7, ""},
      {"uart", -1, ""},
      {"channel", 0, "QX_CMD#C0"},
      {"channel", 9, "QX_CMD#C9"},
      {"channel", 10, "QX_CMD#C?"},
      {"channel", 11, ""},
      {"other", 0, "QX_CMD#H1"},
      {"other", 1, "QX_CMD#H2"},
      {"other", 2, "QX_CMD#I7"},
      {"other", 3, "QX_CMD#I8"},
      {"other", 4, "QX_CMD#A00"},
      {"other", 5, "QX_CMD#A01"},
      {"other", 6, "QX_CMD#A10"},
      {"other", 7, "QX_CMD#A11"},
      {"other", 8, ""},
      {"test", 0, "QX_CMD#T0"},
      {"test", 3, "QX_CMD#T3"},
      {"test", 4, "QX_CMD#T4"},
      {"test", 5, ""},
      {"power", 3, "QX_CMD#P3"},
      {"power", 10, "QX_CMD#P?"},
      {"power default", 3, "QX_CMD#p3"},
      {"power default", 10, "QX_CMD#P?"},
  };
  for (const Case& c : cases) {
    const std::string list = c.list;
    std::string got;
    if (list == "uart") got = commands::Uart(c.position);
    if (list == "channel") got = commands::Channel(c.position);
    if (list == "other") got = commands::OtherSetting(c.position);
    if (list == "test") got = commands::TestMode(c.position);
    // at() throws past the item list's end, so the power cases use only positions the lists hold.
    if (list == "power") got = commands::Power(c.position, power.at(c.position));
    if (list == "power default") got = commands::Power(c.position, powerDefault.at(c.position));
    EXPECT_EQ(got, c.command) << c.list << " " << c.position;
  }
}

TEST(CommandTexts, ItemTextsLabelTheCommands) {
  // Each item list has one entry per list position. Uart has six settings plus the query, giving 7
  // entries. The "other" list's ninth entry is empty, matching OtherSetting(8) returning "".
  ASSERT_EQ(commands::kUartItems.size(), 7u);
  EXPECT_EQ(commands::kUartItems[4], "QX_CMD#U4   (19200)");
  EXPECT_EQ(commands::kUartItems[6], "QX_CMD#U?   (GetBAUD)");
  ASSERT_EQ(commands::kChannelItems.size(), 11u);
  EXPECT_EQ(commands::kChannelItems[7], "QX_CMD#C7  (Channel 7)");
  EXPECT_EQ(commands::kChannelItems[10], "QX_CMD#C?  (Get Channel)");
  ASSERT_EQ(commands::kOtherItems.size(), 9u);
  EXPECT_EQ(commands::kOtherItems[2], "QX_CMD#I7   (Fast ACK ON)");
  EXPECT_EQ(commands::kOtherItems[8], "");
  ASSERT_EQ(commands::kTestModeItems.size(), 5u);
  EXPECT_EQ(commands::kTestModeItems[4], "QX_CMD#T4 (RAW RX Data Test)");
  EXPECT_EQ(commands::PowerItems(false)[9], "QX_CMD#P9");
  EXPECT_EQ(commands::PowerItems(true)[0], "QX_CMD#p0");
  EXPECT_EQ(commands::PowerItems(true).size(), 11u);
}

TEST(CommandTexts, MemoryCommands) {
  // The address goes in as two uppercase hex digits after "QX_CMD#L4", followed by "?" to read: 10
  // gives "0A", so "QX_CMD#L40A?".
  EXPECT_EQ(commands::MemoryRead(10), "QX_CMD#L40A?");
  EXPECT_EQ(commands::MemoryRead(255), "QX_CMD#L4FF?");
  // A write puts the value text where a read has "?": 244 gives "F4", so "QX_CMD#L4F4" plus "7F".
  EXPECT_EQ(commands::MemoryWrite(244, "7F"), "QX_CMD#L4F47F");
  EXPECT_EQ(commands::MemoryWrite(0x1D, "12"), "QX_CMD#L41D12");
}

// Every command the lists send has a command's form; a typo, another
// program's text or a control byte does not.
TEST(CommandTexts, WhatHasACommandsForm) {
  // Only uart positions 0 to 5 are checked here, the six settings.
  for (int position = 0; position < 6; ++position)
    EXPECT_TRUE(commands::IsModuleCommand(commands::Uart(position))) << position;
  for (const std::string& text :
       {commands::Calibrate(), commands::MemoryRead(0x1D), commands::MemoryWrite(0x1D, "12"),
        commands::ChangeChannels("3", "4"), std::string(commands::kFastAckOn),
        commands::TestMode(3), commands::Channel(10)})
    EXPECT_TRUE(commands::IsModuleCommand(text)) << text;
  // The prefix must match in case and be followed by a known letter and its argument. A space, a
  // trailing CR, a bare prefix or foreign text all fail.
  for (const char* text : {"", "QX_CMD#", "QX_CMD#C", "QX_CMD#Z1", "qx_cmd#C3", "QX_CMD#C 3",
                           "QX_CMD#C3\r", "hello", "AT+RESET"})
    EXPECT_FALSE(commands::IsModuleCommand(text)) << text;
}

}  // namespace
