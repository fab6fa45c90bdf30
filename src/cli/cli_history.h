// SPDX-License-Identifier: GPL-3.0-or-later
// `daxo-cli history`: what the production record holds. The modules' runs
// that fit (--label, --station, --since), or with --yield how many modules
// were worked and how many ended ok, whole or --by station, day or
// profile: a table in words, "record" and "yield" events with --json, or
// CSV with --csv. Exit status 0 with rows, 1 with none, 2 for a usage fault
// or a record that cannot be reached.
#pragma once

#include "cli/cli_options.h"

class CliReport;

int RunHistory(const CliOptions& options, CliReport& report);
