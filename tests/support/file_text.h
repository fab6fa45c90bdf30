// SPDX-License-Identifier: GPL-3.0-or-later
// A file's bytes, whole, for tests that check what was written ("" when it
// cannot be read).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
