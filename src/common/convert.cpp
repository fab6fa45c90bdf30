// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/hex_text.h"

namespace {

// The message quotes the whole text as given, leading blanks and sign included, so the user sees
// exactly what failed.
[[noreturn]] void ThrowNotInteger(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

// HexDigitValue gives 0 to 15, or -1 for a non-digit. Any value at or above `base` is refused, so
// in base 10 'A' (10) gives -1, and -1 passes through because it is below every base.
int DigitValue(char c, int base) {
  const int value = HexDigitValue(c);
  return value < base ? value : -1;
}

}  // namespace

// Only leading blanks are skipped; a trailing blank fails as a non-digit. The sign comes before
// the prefix, so "-$10" gives -16 while "$-10" throws.
int StrToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Throws for an empty text, or for a sign or prefix with no digits after it ("-", "$", "0x").
  if (i == text.size()) ThrowNotInteger(text);
  // Hexadecimal texts may fill all 32 bits (e.g. "$FFFFFFFF" is -1).
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) ThrowNotInteger(text);
    value = value * base + digit;
    // Checked after each digit, so `value` never exceeds 0xFFFFFFFF before the next
    // multiplication, and uint64_t cannot overflow. "2147483648" throws, while "-2147483648"
    // reaches the negative limit and passes.
    if (value > limit) ThrowNotInteger(text);
  }
  if (base == 10) {
    // At most 0x80000000 reaches here, so negating in 64 bits and narrowing gives -2147483648
    // exactly.
    return static_cast<int>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  }
  // Negation in unsigned arithmetic, so that "-$80000000" cannot overflow.
  const auto bits = static_cast<uint32_t>(value);
  // "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 0u - 0xFFFFFFFF = 1.
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // A negative zero compares equal to 0 and so is written "0", not "-0".
  if (value == 0) return "0";  // also for -0
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  // Precision 15 in general format: to_chars picks fixed or exponent form itself and drops
  // trailing zeros.
  std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  // "1.5e+20" -> "1.5E20", "1e-05" -> "1E-5"
  std::string exponent = text.substr(e + 2);
  // The exponent's sign was skipped with `e + 2`; its leading zeros go here, and only a '-' is
  // written back.
  exponent.erase(0, exponent.find_first_not_of('0'));
  return text.substr(0, e) + "E" + (text[e + 1] == '-' ? "-" : "") + exponent;
}

bool TryStrToFloat(const std::string& text, double* value) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  while (i < text.size() && text[i] == ' ') ++i;
  // Only one sign is taken: after a '+', a '-' is not read, so "+-1" fails.
  const bool plus = i < text.size() && text[i] == '+';
  if (plus) ++i;  // from_chars takes no plus sign
  // `start` comes before any '-', so from_chars sees the minus sign itself.
  const size_t start = i;
  if (!plus && i < text.size() && text[i] == '-') ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides of the point are counted together, so ".5" and "5." pass but "." and "-"
  // fail.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent mark needs digits: "1E" and "1E+" fail.
    if (digits() == 0) return false;
  }
  const size_t end = i;
  while (i < text.size() && text[i] == ' ') ++i;
  // Only blanks may follow the number.
  if (i != text.size()) return false;
  // from_chars reads this grammar whatever the locale's decimal separator.
  const auto result = std::from_chars(text.data() + start, text.data() + end, *value);
  return result.ec == std::errc();  // out of range ("1E999") is no number either
}

double StrToFloat(const std::string& text) {
  double value = 0;
  // On failure `value` is dropped and the message names the whole text.
  if (!TryStrToFloat(text, &value)) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
  }
  return value;
}
