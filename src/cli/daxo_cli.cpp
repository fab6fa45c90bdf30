// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-cli: the program's command line, without a window or a display: the
// ports, one command, the module's memory as Intel HEX, module profiles and
// the memory settings of the window's buttons, with the same bytes on the
// wire as the window sends for the same operation.
//
// Exit status: 0 every byte confirmed (and verified), 1 something was not,
// 2 a usage, file or port error, 128 + the signal after an interrupt (130
// for Ctrl-C), which stops after the command in flight.
//
// The commands and their options are in cli_table.cpp, their work in
// cli_commands.cpp, the calls on the module in cli_session.cpp and what is
// printed in cli_report.cpp.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_history.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "cli/cli_session.h"
#include "cli/cli_station.h"
#include "cli/cli_table.h"
#include "common/message_boxes.h"
#include "common/program_version.h"
#include "production/result_text.h"

namespace {

// What the serial layer would show in a box, said on standard error as the
// command line's other messages are. A port that does not open is said by
// the command itself, with what to do.
class CliBoxes final : public MessageBoxes {
 public:
  BoxResult Show(const std::string& caption, const std::string& text, BoxIcon,
                 BoxButtons buttons) override {
    if (caption != "Com Error") {
      std::string line = caption == "Error" ? "the port lost its line: " + text : text;
      std::replace(line.begin(), line.end(), '\r', ' ');
      std::replace(line.begin(), line.end(), '\n', ' ');
      std::fprintf(stderr, "daxo-cli: %s\n", ShownLine(line).c_str());  // one call: one line
    }
    return buttons == BoxButtons::Ok ? BoxResult::Ok : BoxResult::No;
  }
};

bool Asked(const std::vector<std::string>& args, const char* option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// The whole run of one command: its options parsed against the table, the
// command, and the one result that ends it.
int Run(const std::vector<std::string>& args) {
  // JSON is asked for before the words are known to be right, so that a
  // usage error ends with its result as every other run does.
  const bool json = Asked(args, "--json");
  if (args.empty()) {
    CliReport report(json, "");
    return report.Finish(report.Error(CliReport::ErrorKind::Usage, "a command is needed"));
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(CliHelp().c_str(), stdout);
    return 0;
  }
  if (args[0] == "--version" || args[0] == "-V") {
    std::fputs(VersionText("daxo-cli").c_str(), stdout);
    return 0;
  }
  const CliCommandEntry* command = FindCliCommand(args[0]);
  if (!command) {
    CliReport report(json, "");
    const std::string fault = args[0].rfind('-', 0) == 0
                                  ? "a command is needed before " + ShownLine(args[0])
                                  : "unknown command " + ShownLine(args[0]);
    return report.Finish(report.Error(CliReport::ErrorKind::Usage, fault));
  }
  if (Asked(args, "--help") || Asked(args, "-h")) {
    std::fputs(CliCommandHelp(*command).c_str(), stdout);
    return 0;
  }
  if (command->name == "custom-baud" && Asked(args, "--list")) return ListCustomBaudRates();
  CliOptions options;
  options.command = command->name;
  std::string error;
  const bool parsed = ParseCli({args.begin() + 1, args.end()}, command->Shape(), &options, &error);
  if (command->name == "ports" || command->name == "history" || !parsed) {
    CliReport report(json, command->name);
    if (!parsed) return report.Finish(report.Error(CliReport::ErrorKind::Usage, error));
    if (command->name == "history") return report.Finish(RunHistory(options, report));
    return report.Finish(RunPorts(report));
  }
  std::vector<std::string> ports;
  if (!CliPorts(options, &ports, &error)) {
    CliReport report(json, command->name);
    return report.Finish(report.Error(CliReport::ErrorKind::Usage, error));
  }
  if (IsStationRun(options, ports)) {
    if (ports.empty()) {
      CliReport report(json, command->name);
      std::string needs = "--report";
      for (const char* option : {"--ask-label", "--labels", "--label", "--operator", "--station",
                                 "--record-to", "--report"})
        if (options.Has(option)) needs = option;
      return report.Finish(report.Error(CliReport::ErrorKind::Usage,
                                        needs + " needs the modules' ports (--port or --ports)"));
    }
    return RunStation(options, ports);
  }
  if (!ports.empty()) options = OptionsForPort(options, ports.front());
  CliSession session(options);
  if (int status = session.CheckOptions()) return session.Report().Finish(status);
  CliInterrupt interrupt([&session](int) { session.Interrupt(); });
  const int status = RunCommand(session, options);
  if (const int signal = interrupt.Signal()) {
    session.Report().Interrupted(CliInterrupt::Name(signal));
    return session.Report().Finish(128 + signal);
  }
  return session.Report().Finish(status);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the event loop that drives the module core's timers
  CliBoxes boxes;
  InstallMessageBoxes(&boxes);
  return Run({argv + 1, argv + argc});
}
