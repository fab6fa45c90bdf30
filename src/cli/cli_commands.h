// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of daxo-cli, each run with its options checked against the
// command table (cli_table.h). Each returns the exit status: 0 all
// confirmed, 1 something was not, 2 a usage, file or port error; what it
// came to goes to the report, whose result the caller ends the run with.
#pragma once

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "cli/cli_session.h"

// `ports`: every COM name whose device opens now.
int RunPorts(CliReport& report);
// "custom-baud --list": every rate the module offers, one a line, ascending.
int ListCustomBaudRates();
// Any other command of the table.
int RunCommand(CliSession& session, const CliOptions& options);
