#include "main/module_text.h"

#include <cstdio>
#include <stdexcept>

std::string ModuleText(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    char32_t code = text[i].unicode();
    if (code <= 0xFF) continue;
    QString shown(text[i]);
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(text[i], text[i + 1]);
      shown += text[i + 1];
    }
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    throw std::runtime_error("The text cannot be sent: \"" + shown.toStdString() + "\" (" + number +
                             ") is not a character the module can receive.");
  }
  return text.toLatin1().toStdString();
}
