// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_table.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

// The options most commands share, each said once.
const CliOptionEntry kPort{
    "--port", "COMn",
    "the port, by its COM name (daxo-cli ports lists them); again for more modules at once"};
const CliOptionEntry kPorts{"--ports", "COMa,COMb",
                            "several ports, each with its own module, all worked at once"};
const CliOptionEntry kReport{"--report", "FILE.csv",
                             "adds a row per module to a station report (CSV)"};
const CliOptionEntry kBaud{"--baud", "N",
                           "the line's rate in bits per second, 8N1 (default 19200)"};
const CliOptionEntry kType{"--type", "TS|RS|TRS", "the module type (default TRS)"};
const CliOptionEntry kJson{"--json", "", "one JSON object per event on standard output"};
const CliOptionEntry kVerify{"--verify", "", "read every byte back after writing it"};
const CliOptionEntry kRecordTo{"--record-to", "URL",
                               "keeps each module's run in the production record: sqlite:FILE or "
                               "postgresql://HOST/DATABASE"};
const CliOptionEntry kPace{"--pace-ms", "N",
                           "the rhythm of confirmed writes, 1 to 10000 ms (default 60)"};

// The options of a command that talks to a module on a port, with its own
// between the ports and the line's.
std::vector<CliOptionEntry> OnPort(std::vector<CliOptionEntry> own) {
  // --port and --ports go before the command's own options, so they lead both its help and its
  // synopsis. For read-memory the order becomes --port, --ports, --from, --to, -o, and then the
  // line's options.
  own.insert(own.begin(), {kPort, kPorts});
  // The line, record and output options follow the command's own, in this order, with --json
  // always last. A command whose options do not pass through OnPort, such as history, gets none of
  // them.
  own.insert(own.end(),
             {kBaud,
              kType,
              kReport,
              kRecordTo,
              {"--station", "NAME", "the station the record names (default: the host name)"},
              {"--operator", "NAME", "who works the station, for the record"},
              {"--label", "TEXT", "the module's label in the record (one port)"},
              {"--labels", "COMa=L1,COMb=L2", "each port's module label in the record"},
              {"--ask-label", "", "asks each module's label on the terminal (a scanner types it)"},
              kJson});
  return own;
}

// The memory settings of the window's buttons: written with echo check.
std::vector<CliOptionEntry> Writing(std::vector<CliOptionEntry> own) {
  // --verify and --pace-ms come right after the command's own options and before the shared ones.
  // custom-baud, for example, lists --port, --ports, --list, --verify, --pace-ms, --baud and so
  // on.
  own.insert(own.end(), {kVerify, kPace});
  return OnPort(own);
}

// Each entry gives, in order: name, operands, summary, options and required. The required names
// only decide the brackets in the synopsis. channel-plan requires nothing, since its module can
// come from --port or from --image.
std::vector<CliCommandEntry> MakeCommands() {
  return {
      {"ports", "", "the COM names that open, each with its device", {kJson}, {}},
      {"send",
       "COMMAND",
       "sends one command; prints how it ended and any reply",
       OnPort({{"--raw", "", "sends a text that is not a module command as it is"}}),
       {"--port"}},
      {"read-memory",
       "",
       "reads the module's memory into an Intel HEX file",
       OnPort({{"--from", "A", "the first address (default 0x00)"},
               {"--to", "B", "the last address (default 0xFF)"},
               {"-o", "FILE.hex", "the Intel HEX file to write"}}),
       {"--port", "-o"}},
      {"write-memory",
       "FILE.hex",
       "writes an Intel HEX image, each byte confirmed by the module",
       Writing({}),
       {"--port"}},
      {"save-profile",
       "",
       "reads the whole memory into a module profile",
       OnPort({{"-o", "FILE.json", "the profile to write"}}),
       {"--port", "-o"}},
      {"apply",
       "FILE.json",
       "sends a profile's commands, writes its bytes and reads every one back",
       OnPort({kPace}),
       {"--port"}},
      {"frequency-reset",
       "",
       "writes the channel table of Advanced Settings' \"SET\"",
       Writing({{"--set", "lower|higher", "the built-in set of ten channels"}}),
       {"--port", "--set"}},
      {"calibrate", "", "sends \"QX_CMD#C7\" with echo check", OnPort({}), {"--port"}},
      {"custom-baud",
       "RATE",
       "writes the module's custom UART rate (300 to 83333)",
       Writing({{"--list", "", "lists every rate the module offers, one a line, and stops"}}),
       {"--port"}},
      {"group-id",
       "FIRST SECOND",
       "writes the group identifier, two bytes of two hexadecimal digits",
       Writing({}),
       {"--port"}},
      {"channel-plan",
       "",
       "what the ten channels are on, from the module (--port) or an image (--image)",
       OnPort({{"--image", "FILE.hex", "the Intel HEX image to decode instead of the module"}}),
       {}},
      {"history",
       "",
       "what the production record holds: module runs, or the yield",
       {kRecordTo,
        {"--label", "TEXT", "only the module with this label"},
        {"--station", "NAME", "only this station's runs"},
        {"--since", "DAY", "only runs that ended that day (2026-12-01) or later"},
        {"--yield", "", "the yield (modules, how many ok) instead of the runs"},
        {"--by", "station|day|profile", "the yield of each station, day or profile"},
        {"--csv", "", "the rows as CSV on standard output"},
        kJson},
       {"--record-to"}},
  };
}

// A flag is shown by its name alone; a valued option shows its name and its value's name, as in
// "--port COMn".
std::string OptionText(const CliOptionEntry& option) {
  return option.value.empty() ? option.name : option.name + " " + option.value;
}

}  // namespace

// Counts the whitespace-separated words of operands: "FIRST SECOND" gives 2, "COMMAND" gives 1,
// and "" gives 0.
size_t CliCommandEntry::Words() const {
  std::istringstream words(operands);
  return static_cast<size_t>(std::distance(std::istream_iterator<std::string>(words),
                                           std::istream_iterator<std::string>()));
}

// An exact name match over the command's options; the value name and help play no part.
bool CliCommandEntry::Takes(const std::string& option) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const CliOptionEntry& o) { return o.name == option; });
}

// Options whose value name is empty become flags and the rest become valued options. Together with
// the operand count, this is everything ParseCli is given about the command.
CliCommandShape CliCommandEntry::Shape() const {
  CliCommandShape shape;
  for (const CliOptionEntry& option : options)
    (option.value.empty() ? shape.flags : shape.valued).insert(option.name);
  shape.words = Words();
  return shape;
}

// Built once, on the first call, and kept for the whole run. The pointers FindCliCommand returns
// into it therefore stay valid.
const std::vector<CliCommandEntry>& CliCommands() {
  static const std::vector<CliCommandEntry> commands = MakeCommands();
  return commands;
}

// A linear search; the first entry with the name wins. An unknown name gives nullptr, which Run
// reports as a usage error.
const CliCommandEntry* FindCliCommand(const std::string& name) {
  for (const CliCommandEntry& command : CliCommands())
    if (command.name == name) return &command;
  return nullptr;
}

// Options appear in table order, with brackets on any not in required, and the operands come last.
// For example: "daxo-cli group-id --port COMn [--ports COMa,COMb] ... [--json] FIRST SECOND".
std::string CliSynopsis(const CliCommandEntry& command) {
  std::string text = "daxo-cli " + command.name;
  for (const CliOptionEntry& option : command.options) {
    const bool required = std::find(command.required.begin(), command.required.end(),
                                    option.name) != command.required.end();
    text += required ? " " + OptionText(option) : " [" + OptionText(option) + "]";
  }
  if (!command.operands.empty()) text += " " + command.operands;
  return text;
}

std::string CliHelp() {
  std::string text =
      "usage: daxo-cli COMMAND [OPTIONS] [WORDS]\n"
      "       daxo-cli COMMAND --help     the command's options\n"
      "       daxo-cli -V | --version     the version and the licence\n"
      "commands:\n";
  for (const CliCommandEntry& command : CliCommands()) {
    std::string name = "  " + command.name;
    // Names are padded so each summary starts at column 19. "  ports", 7 characters, gets 12
    // spaces. A name of 18 or more characters still keeps one space before its summary.
    name.resize(std::max<size_t>(name.size() + 1, 19), ' ');
    text += name + command.summary + "\n";
  }
  // This text is fixed; the table does not derive it from anything.
  return text +
         "exit status: 0 all confirmed (and verified), 1 something was not, 2 usage, file or "
         "port error, 130 interrupted (Ctrl-C; it stops after the command in flight)\n";
}

std::string CliCommandHelp(const CliCommandEntry& command) {
  std::string text = "usage: " + CliSynopsis(command) + "\n" + command.summary + "\noptions:\n";
  // The width comes from the widest option as shown. In a port command that is "--labels
  // COMa=L1,COMb=L2", at 24 characters.
  size_t width = 0;
  for (const CliOptionEntry& option : command.options)
    width = std::max(width, OptionText(option).size());
  for (const CliOptionEntry& option : command.options) {
    std::string shown = OptionText(option);
    // The padding is width plus two, so with the two leading spaces every help text starts in the
    // same column, 28 in a port command, and at least two spaces follow even the widest option.
    shown.resize(width + 2, ' ');
    text += "  " + shown + option.help + "\n";
  }
  return text;
}
