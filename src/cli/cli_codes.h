// SPDX-License-Identifier: GPL-3.0-or-later
// The machine codes of the command line's JSON events: one function per
// report enum, each a kebab-case word a script can compare, taken from the
// `code` column of core/outcome_words.h.
#pragma once

#include <string>

#include "core/module_events.h"

// "confirmed", "fast-ack", "mismatch", "no-answer", "sent-blind",
// "taken-over", "replaced", "abandoned".
const char* CommandEndCode(CommandEnd end);
// "mismatch", "no-answer", "no-value".
const char* NotConfirmedCode(NotConfirmed why);
// Why a job ended before its last byte: "" for a completed job,
// "no-answer", "line-lost", "no-port", "interrupted", "taken-over".
const char* JobEndCode(JobEnd end);

// Why an operation stopped, beyond the report enums: Ctrl-C or SIGTERM, and
// the three kinds of error that end a run with exit status 2.
namespace stop_code {
constexpr const char* kInterrupted = "interrupted";
constexpr const char* kUsage = "usage";
constexpr const char* kFile = "file";
constexpr const char* kPort = "port";
// A station run (several modules) where some module did not end well.
constexpr const char* kModuleFailed = "module-failed";
}  // namespace stop_code
