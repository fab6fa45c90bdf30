// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_names.h"

#include <cctype>

int ComPortNumber(const std::string& name) {
  // Four to six characters, "COM" and one to three digits; a leading zero ("COM05", "COM0") or a
  // value above 100 ("COM101") gives 0.
  if (name.size() < 4 || name.size() > 6) return 0;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  }
  if (name[3] == '0') return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n <= 100 ? n : 0;
}
