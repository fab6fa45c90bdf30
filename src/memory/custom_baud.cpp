// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory/custom_baud.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "common/hex_text.h"

namespace {

using Ext = long double;  // 64-bit significand (checked in cc1000_calc.h)

// Nearest whole divisor for e = 8 000 000 / rate × step − 1, an exact half
// rounded down. e and its fraction are kept as doubles.
double NearestDivisor(int rate, Ext step) {
  // Worked for rate 9600 and a step of 1/16: 8000000 / 9600 = 833.33, × 0.0625 = 52.08, − 1 =
  // 51.08, so f = 51, r = 0.08 and the divisor is 51.
  Ext ext = Ext(8000000) / Ext(rate);
  ext = ext * step;
  ext = ext - 1;
  const double e = static_cast<double>(ext);
  const double f = std::trunc(e);
  const double r = e - f;
  return r > 0.5 ? f + 1 : f;
}

}  // namespace

std::vector<std::string> CustomBaudRates() {
  std::vector<std::string> rates;
  // Counting n down from 1665 makes the rates rise from 8000000 / 26656 = 300 to 8000000 / 96 =
  // 83333; integer division gives neighbouring n at low rates the same text, so the 1661 divisors
  // yield fewer texts.
  for (int n = 1665; n >= 5; --n) {
    const std::string text = std::to_string(8000000 / (16 * n + 16));
    // Ascending, so a repeated text can only be the one added last.
    if (rates.empty() || rates.back() != text) rates.push_back(text);
  }
  return rates;
}

CustomBaudWords CustomBaudFor(int rate) {
  CustomBaudWords words;
  words.divisor = static_cast<int>(NearestDivisor(rate, Ext(0.0625)));
  Ext t = Ext(1) / Ext(rate);
  t = t * 22;
  t = t * 1000000;
  t = t * Ext(0.5);
  // The truncated product is 11 000 000 / rate: for 9600 it is 1145.83, kept as 1145.
  words.timingWord = static_cast<int>(std::trunc(t));
  return words;
}

std::array<std::string, 4> CustomBaudBytes(int rate) {
  const CustomBaudWords words = CustomBaudFor(rate);
  const int n = words.divisor;
  // 0.00390625 is 1/256, so high is n / 256 and low the remainder: n = 300 gives 1 and 44.
  const int high = static_cast<int>(std::trunc(n * 0.00390625));
  const int low = n - 256 * high;
  const int w = words.timingWord;
  auto hex = [](int value) { return HexDigits(static_cast<unsigned>(value)); };
  return {hex(low), hex(high), hex(w / 256), hex(w % 256)};
}

std::string ClosestQuarterStepRate(int rate) {
  if (rate == 0) throw std::domain_error("Floating point division by zero");
  const double n = NearestDivisor(rate, Ext(0.25));
  if (n + 1 == 0) throw std::domain_error("Floating point division by zero");
  // For 9600: e = 207.33, n = 207, and closest = 8000000 / 832 = 9615.38.
  const Ext closest = Ext(8000000) / ((Ext(n) + 1) * 4);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, closest, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

bool IsHexText(const std::string& text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}
