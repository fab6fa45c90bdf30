// SPDX-License-Identifier: GPL-3.0-or-later
// Hex texts as the program writes them everywhere: upper-case digits, at
// least two ("0A", "3F"), a wider value with all of its digits ("1A0").
// Commands, the memory image, listings, messages, records and the command
// line's output all take them from here, so one byte reads the same on
// every screen and in every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// At least `minDigits` upper-case hex digits, zero-padded: HexDigits(0xA)
// is "0A", HexDigits(0x1A0) is "1A0", HexDigits(0x41, 4) is "0041". A
// caller with a signed value converts it to the unsigned width it means.
std::string HexDigits(std::uint64_t value, int minDigits = 2);

// The low byte of `value` as two digits: HexByte(0x13F) is "3F".
std::string HexByte(int value);

// A memory address as messages write it: "0x3F", "0x100".
std::string AddressName(std::uint64_t address);

// Bytes as two digits each, separated by blanks: "51 58 0D".
std::string HexBytes(const char* data, size_t size);

// A byte that a line cannot show as it is, in angle brackets: "<0D>".
std::string BracketedByte(unsigned char byte);

// Reading them back, the one reader of hex digits: a digit's value, either
// case ('a' and 'A' are 10), or -1 for any other character.
int HexDigitValue(char c);
// Two hex digits ("3F", or "3f" unless `upperOnly`) as a byte; -1 when the
// text is anything else.
int HexByteValue(const std::string& text, bool upperOnly = false);
