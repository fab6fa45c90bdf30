// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/command_texts.h"

#include <algorithm>
#include <cstddef>

#include "common/hex_text.h"

namespace commands {

namespace {

// Several functions below write "QX_CMD#" literally instead of using this; all of them must agree.
const char* const kPrefix = "QX_CMD#";

bool Within(int position, const std::vector<std::string>& items) {
  return position >= 0 && position < static_cast<int>(items.size());
}

}  // namespace

// An item's position in its list is what Uart, Channel and the others take. Position 3 here sends
// "QX_CMD#U3".
const std::vector<std::string> kUartItems = {
    "QX_CMD#U0   (CUSTOM)", "QX_CMD#U1   (2400)",  "QX_CMD#U2   (4800)",    "QX_CMD#U3   (9600)",
    "QX_CMD#U4   (19200)",  "QX_CMD#U5   (38400)", "QX_CMD#U?   (GetBAUD)",
};

const std::vector<std::string> kChannelItems = {
    "QX_CMD#C0  (Channel 0)", "QX_CMD#C1  (Channel 1)",   "QX_CMD#C2  (Channel 2)",
    "QX_CMD#C3  (Channel 3)", "QX_CMD#C4  (Channel 4)",   "QX_CMD#C5  (Channel 5)",
    "QX_CMD#C6  (Channel 6)", "QX_CMD#C7  (Channel 7)",   "QX_CMD#C8  (Channel 8)",
    "QX_CMD#C9  (Channel 9)", "QX_CMD#C?  (Get Channel)",
};

// The list has nine items and the ninth is empty; OtherSetting returns "" for it.
const std::vector<std::string> kOtherItems = {
    "QX_CMD#H1 (Handshaking ON)",  "QX_CMD#H2 (Handshaking OFF)", "QX_CMD#I7   (Fast ACK ON)",
    "QX_CMD#I8   (Fast ACK OFF)",  "QX_CMD#A00 (DCS OFF)",        "QX_CMD#A01 (DCS ON)",
    "QX_CMD#A10 (Encryption OFF)", "QX_CMD#A11 (Encryption ON)",  "",
};

const std::vector<std::string> kTestModeItems = {
    "QX_CMD#T0 (High Side Carrier ON)", "QX_CMD#T1 (Modulated Carrier ON)",
    "QX_CMD#T2 (Low Side Carrier ON)",  "QX_CMD#T3 (Get Version String)",
    "QX_CMD#T4 (RAW RX Data Test)",
};

// Power sends the item text itself for positions 0 to 9, so these items hold bare commands with no
// label.
std::vector<std::string> PowerItems(bool setDefault) {
  std::vector<std::string> items;
  for (int d = 0; d <= 9; ++d)
    items.push_back(std::string(kPrefix) + (setDefault ? "p" : "P") + char('0' + d));
  items.push_back("QX_CMD#P?");
  return items;
}

std::string Uart(int position) {
  // Position 6 is the "U?" item of kUartItems.
  if (position == 6) return "QX_CMD#U?";
  // Any other position gives "", meaning nothing is sent.
  return position >= 0 && position <= 5 ? kPrefix + std::string("U") + char('0' + position) : "";
}

std::string Power(int position, const std::string& itemText) {
  if (position == 10) return "QX_CMD#P?";
  return position >= 0 && position <= 9 ? itemText : "";
}

std::string Channel(int position) {
  if (position == 10) return "QX_CMD#C?";
  return position >= 0 && position <= 9 ? kPrefix + std::string("C") + char('0' + position) : "";
}

std::string OtherSetting(int position) {
  static const char* const kCommands[] = {"QX_CMD#H1",  "QX_CMD#H2",  "QX_CMD#I7",  "QX_CMD#I8",
                                          "QX_CMD#A00", "QX_CMD#A01", "QX_CMD#A10", "QX_CMD#A11"};
  // Positions 0 to 7 index the table; 8, the empty item, and out-of-range positions give "".
  return position >= 0 && position <= 7 ? kCommands[position] : "";
}

std::string TestMode(int position) {
  // The range comes from the list's size, so positions 0 to 4 give T0 to T4.
  return Within(position, kTestModeItems) ? kPrefix + std::string("T") + std::to_string(position)
                                          : "";
}

std::string MemoryRead(int address) {
  return kPrefix + std::string("L4") + HexDigits(static_cast<unsigned>(address)) + "?";
}

std::string MemoryWrite(int address, const std::string& value) {
  // The value is appended as given, with no check.
  return kPrefix + std::string("L4") + HexDigits(static_cast<unsigned>(address)) + value;
}

std::string MemoryReadAsTyped(const std::string& address) { return "QX_CMD#L4" + address + "?"; }

std::string MemoryWriteAsTyped(const std::string& address, const std::string& value) {
  return "QX_CMD#L4" + address + value;
}

// Channel 7 with no other text.
std::string Calibrate() { return Channel(7); }

bool IsModuleCommand(const std::string& text) {
  const std::string prefix = kPrefix;
  // At least the prefix, a letter and one argument character are needed, so "QX_CMD#C" fails.
  if (text.size() < prefix.size() + 2 || text.compare(0, prefix.size(), prefix) != 0) return false;
  if (std::string("ACFHILPTU").find(text[prefix.size()]) == std::string::npos) return false;
  // Argument characters must be 0x21 to 0x7E, so a space fails. The list item "QX_CMD#U0
  // (CUSTOM)" is rejected, while "QX_CMD#U0" passes.
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()) + 1, text.end(),
                     [](char c) { return c > 0x20 && c < 0x7F; });
}

std::string ChangeChannels(const std::string& receive, const std::string& transmit) {
  // Both parts are appended with no separator and no check.
  return "QX_CMD#F" + receive + transmit;
}

}  // namespace commands
