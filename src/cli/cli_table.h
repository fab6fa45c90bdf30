// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's one description of itself: every command with its
// words, its options and a line of help. The parser takes each command's
// options from it, `daxo-cli --help` and `daxo-cli COMMAND --help` are made
// from it, the bash completion asks those, and a test holds the manual page
// (SYNOPSIS and OPTIONS) to it. A new option goes here and nowhere else.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"

struct CliOptionEntry {
  std::string name;   // "--port", "-o"
  std::string value;  // what its value is called ("COMn"); empty for a flag
  std::string help;   // one line
};

struct CliCommandEntry {
  std::string name;
  std::string operands;                 // the other words, as help names them ("FIRST SECOND")
  std::string summary;                  // one line
  std::vector<CliOptionEntry> options;  // in the order help shows them
  std::vector<std::string> required;    // options the synopsis shows without brackets

  size_t Words() const;
  bool Takes(const std::string& option) const;
  CliCommandShape Shape() const;
};

// Every command, in the order help lists them.
const std::vector<CliCommandEntry>& CliCommands();
// The command called `name`, or nullptr.
const CliCommandEntry* FindCliCommand(const std::string& name);

// "daxo-cli read-memory --port COMn [--from A] ... -o FILE.hex"
std::string CliSynopsis(const CliCommandEntry& command);
// `daxo-cli --help`: the commands, how to get a command's options, the exit statuses.
std::string CliHelp();
// `daxo-cli COMMAND --help`: its synopsis, what it does and every option it takes.
std::string CliCommandHelp(const CliCommandEntry& command);
