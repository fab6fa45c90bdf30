// SPDX-License-Identifier: GPL-3.0-or-later
// One field of a CSV row (RFC 4180), as every file the program writes in
// CSV has it: the traffic record, the station report and the channel plan.
#pragma once

#include <string>

// The text as it is, or in double quotes with its quotes doubled when it
// holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);
