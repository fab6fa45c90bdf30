// SPDX-License-Identifier: GPL-3.0-or-later
// A station run: one command on several modules at once, each on its own
// port (--port given several times, --ports COM5,COM6,...), or on one with
// a station report (--report FILE.csv).
//
// Each module is worked on a thread of its own, with its own session: its
// port, core, timers and event loop (the port is bound to its core's
// transaction state, so the receive hooks find their own module). A module
// that fails does not stop the others. Every line of output names its port
// ("COM5: 32 of 32 bytes confirmed"), every JSON event carries "port", and
// each module's end is a "module" event; the run ends with a summary
// ("3 of 4 modules ok; COM6: 0x02 not confirmed (no answer)") and one
// "result". On a terminal, one line per module shows its progress, updated
// in place.
//
// Exit status: 0 every module ok, 1 any was not (a port that does not open
// counts as its module's failure), 2 a usage or file error, 128 + the
// signal after an interrupt.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"

// The ports a command names, in order: every --port, then every name of
// every --ports. False, with *fault set, when a name is empty or given twice.
bool CliPorts(const CliOptions& options, std::vector<std::string>* ports, std::string* fault);

// Whether the run is a station run: several ports, a station report, or
// the production record (--record-to and its options).
bool IsStationRun(const CliOptions& options, const std::vector<std::string>& ports);

// The options for one of the ports: it as --port, without --ports and
// --report, and "{port}" in -o replaced by its name.
CliOptions OptionsForPort(const CliOptions& options, const std::string& port);

// Runs the command on every port at once; the run's exit status.
int RunStation(const CliOptions& options, const std::vector<std::string>& ports);
