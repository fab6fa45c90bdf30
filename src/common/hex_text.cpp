// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hex_text.h"

namespace {

const char kDigits[] = "0123456789ABCDEF";

}  // namespace

// Digits are written from the end of a 16-character buffer, lowest first; 16 digits hold any
// 64-bit value. The do-while gives zero one digit, "0".
std::string HexDigits(std::uint64_t value, int minDigits) {
  char text[16];
  int length = 0;
  do {
    text[sizeof text - 1 - length++] = kDigits[value & 0x0F];
    value >>= 4;
  } while (value != 0);
  // The padding is what `minDigits` still lacks: 0 becomes "00", and 0x1A0 needs none.
  std::string hex(minDigits > length ? static_cast<size_t>(minDigits - length) : 0, '0');
  return hex.append(text + sizeof text - length, static_cast<size_t>(length));
}

// HexByte(-1) masks to 0xFF and gives "FF".
std::string HexByte(int value) { return HexDigits(static_cast<unsigned>(value) & 0xFF); }

std::string AddressName(std::uint64_t address) { return "0x" + HexDigits(address); }

std::string HexBytes(const char* data, size_t size) {
  std::string hex;
  // Each byte takes two digits and one separating blank.
  hex.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (i > 0) hex += ' ';
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string BracketedByte(unsigned char byte) { return "<" + HexDigits(byte) + ">"; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int HexByteValue(const std::string& text, bool upperOnly) {
  if (text.size() != 2) return -1;
  for (char c : text)
    if (HexDigitValue(c) < 0 || (upperOnly && c >= 'a' && c <= 'f')) return -1;
  return HexDigitValue(text[0]) * 16 + HexDigitValue(text[1]);
}
