// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/module_text.h"

#include <stdexcept>

#include "common/hex_text.h"

// The text is scanned in UTF-16 units and stops at the first unit above 0xFF. As a result,
// toLatin1() at the end never meets a character it cannot map.
std::string ModuleText(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    char32_t code = text[i].unicode();
    if (code <= 0xFF) continue;
    QString shown(text[i]);
    // A well-formed surrogate pair is reported as one code point with both halves shown, not as
    // its high half alone.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(text[i], text[i + 1]);
      shown += text[i + 1];
    }
    const std::string number = "U+" + HexDigits(code, 4);
    throw std::runtime_error("The text cannot be sent: \"" + shown.toStdString() + "\" (" + number +
                             ") is not a character the module can receive.");
  }
  return text.toLatin1().toStdString();
}

std::string ModuleTextWithEscapes(const QString& text) {
  const std::string typed = ModuleText(text);
  std::string bytes;
  for (size_t i = 0; i < typed.size(); ++i) {
    // A backslash that is the last character is copied as itself, as is any character that is not
    // a backslash.
    if (typed[i] != '\\' || i + 1 == typed.size()) {
      bytes += typed[i];
    } else if (typed[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (typed[i + 1] == 'x' || typed[i + 1] == 'X') {
      // Each digit is bounds-checked before it is read. A negative value marks a missing or
      // non-hex digit.
      const int high = i + 2 < typed.size() ? HexDigitValue(typed[i + 2]) : -1;
      const int low = i + 3 < typed.size() ? HexDigitValue(typed[i + 3]) : -1;
      if (high < 0 || low < 0) {
        // substr shows up to four characters from the backslash, and fewer at the end of the text.
        throw std::runtime_error("The text cannot be sent: \"" + typed.substr(i, 4) +
                                 "\" is not a hex escape. Write \\x and two hex digits, as "
                                 "\\x0D, or \\\\ for a backslash.");
      }
      // For "\x0D", high 0 and low 13 give byte 13. Adding 3 skips 'x' and the digits, and the
      // loop's ++i passes the last one.
      bytes += static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      bytes += typed[i];
    }
  }
  return bytes;
}
