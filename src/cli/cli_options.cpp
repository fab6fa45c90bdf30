// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <cerrno>
#include <cstdlib>

bool ParseCli(const std::vector<std::string>& args, const CliCommandShape& shape,
              CliOptions* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    // A word shorter than two characters, one not starting with '-', or a bare "--" is kept as a
    // plain word; "--" does not end option reading, so later words that start with '-' are still
    // taken as options.
    if (word.size() < 2 || word[0] != '-' || word == "--") {
      options->words.push_back(word);
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits, so "--labels=COM5=A17" gives the option "--labels" with the value
    // "COM5=A17".
    const size_t equals = word.find('=');
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
      word = word.substr(0, equals);
      hasValue = true;
    }
    if (shape.flags.count(word)) {
      if (hasValue) {
        *error = word + " takes no value";
        return false;
      }
      // A flag adds one "" to `given` each time it appears, so repeats can be counted while
      // `values` keeps only the last.
      options->values[word] = "";
      options->given[word].push_back("");
    } else if (shape.valued.count(word)) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          *error = word + " needs a value";
          return false;
        }
        // The next word is taken as the value whatever it looks like: "--port --verify" gives
        // --port the value "--verify".
        value = args[++i];
      }
      options->values[word] = value;
      options->given[word].push_back(value);
    } else {
      *error = "unknown option " + word + " for " + options->command;
      return false;
    }
  }
  // The word count is checked only after every option has been read, so an option error is
  // reported first.
  if (options->words.size() != shape.words) {
    *error = options->command + " takes " + std::to_string(shape.words) +
             (shape.words == 1 ? " word" : " words") + " besides its options, not " +
             std::to_string(options->words.size());
    return false;
  }
  return true;
}

bool CliNumber(const std::string& text, long low, long high, long* value) {
  if (text.empty()) return false;
  // The size check makes a bare "0x" decimal, where it then fails at the 'x'.
  const bool hex = text.size() > 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0);
  const std::string digits = hex ? text.substr(2) : text;
  // strtol would accept a sign itself, so one is refused here, after any "0x".
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
  // errno catches overflow, where strtol clamps; `*end` catches trailing text such as "12k".
  // Example: "0x1F" in [0, 255] gives 31.
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}
