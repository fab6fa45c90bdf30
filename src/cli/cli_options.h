// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's words taken apart: the command, its options and its
// other words, each option checked against what the command takes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct CliOptions {
  std::string command;
  std::map<std::string, std::string>
      values;  // "--port" -> "COM5"; a flag -> "" (the last one given)
  std::map<std::string, std::vector<std::string>> given;  // every value of an option, in order
  std::vector<std::string> words;                         // the rest, in order

  bool Has(const std::string& option) const { return values.count(option) != 0; }
  std::string Value(const std::string& option, const std::string& otherwise = "") const {
    const auto it = values.find(option);
    return it == values.end() ? otherwise : it->second;
  }
  // Every value given for `option` ("--port COM5 --port COM6"), in order.
  std::vector<std::string> Values(const std::string& option) const {
    const auto it = given.find(option);
    return it == given.end() ? std::vector<std::string>{} : it->second;
  }
};

struct CliCommandShape {
  std::set<std::string> valued;  // options that take a value ("--port")
  std::set<std::string> flags;   // options that stand alone ("--verify")
  size_t words = 0;              // how many other words it needs
};

// False, with *error set, when the words do not fit `shape`. Takes
// "--opt value" and "--opt=value".
bool ParseCli(const std::vector<std::string>& args, const CliCommandShape& shape,
              CliOptions* options, std::string* error);

// A whole number from `text` in decimal or, with "0x", hexadecimal, within
// [low, high]; false when it is none.
bool CliNumber(const std::string& text, long low, long high, long* value);
