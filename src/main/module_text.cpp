// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/module_text.h"

#include <stdexcept>

#include "common/hex_text.h"

std::string ModuleText(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    char32_t code = text[i].unicode();
    if (code <= 0xFF) continue;
    QString shown(text[i]);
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
