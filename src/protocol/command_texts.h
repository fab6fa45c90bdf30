// SPDX-License-Identifier: GPL-3.0-or-later
// The module's command vocabulary: every command text the pages send, built
// from a list position or from an address and a value. Pure functions; the
// lists' item texts live here too, so that what a list shows and what it
// sends cannot drift apart.
//
// Every command is "QX_CMD#", a letter and its argument, sent without any
// line end. An empty result means "send nothing".
#pragma once

#include <string>
#include <vector>

namespace commands {

extern const std::vector<std::string> kUartItems;      // "QX_CMD#U0   (CUSTOM)" …
extern const std::vector<std::string> kChannelItems;   // "QX_CMD#C0  (Channel 0)" …
extern const std::vector<std::string> kOtherItems;     // "QX_CMD#H1 (Handshaking ON)" … ""
extern const std::vector<std::string> kTestModeItems;  // "QX_CMD#T0 (High Side Carrier ON)" …
std::vector<std::string> PowerItems(bool setDefault);  // "QX_CMD#P0" … (p with the box ticked)

std::string Uart(int position);  // "QX_CMD#U4"; position 6 "QX_CMD#U?"
std::string Power(int position, const std::string& itemText);  // the item; 10 "QX_CMD#P?"
std::string Channel(int position);       // "QX_CMD#C7"; position 10 "QX_CMD#C?"
std::string OtherSetting(int position);  // the fixed table; the empty ninth item: ""
std::string TestMode(int position);      // "QX_CMD#T3"

// Memory: the address as two hex digits ("0A", HexDigits) from 0 to 255; the value is the memory
// image's two-character text, passed on as it is.
std::string MemoryRead(int address);                             // "QX_CMD#L40A?"
std::string MemoryWrite(int address, const std::string& value);  // "QX_CMD#L4F47F"
// The same with the address (and value) as typed, unchecked.
std::string MemoryReadAsTyped(const std::string& address);  // "QX_CMD#L4" + address + "?"
std::string MemoryWriteAsTyped(const std::string& address, const std::string& value);

// Fixed commands of the engineering tools (and of Find Module's query).
inline constexpr const char* kFastAckOn = "QX_CMD#I7";
inline constexpr const char* kSensitivityTest = "QX_CMD#T4";
inline constexpr const char* kVersionQuery = "QX_CMD#T3";
// "Calibrate": channel 7, always sent with the echo check.
std::string Calibrate();  // "QX_CMD#C7"
// Receive channel first, then transmit channel, as typed.
std::string ChangeChannels(const std::string& receive, const std::string& transmit);

// Whether `text` has a command's form: "QX_CMD#", a letter the module takes
// commands under (A, C, F, H, I, L, P, T or U) and an argument of printable
// characters.
bool IsModuleCommand(const std::string& text);

}  // namespace commands
