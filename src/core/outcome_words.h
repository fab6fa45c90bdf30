// SPDX-License-Identifier: GPL-3.0-or-later
// The words for the core's reports: one table per enum, one row per value.
// Where two places word a report differently (the window's result box, the
// status line, the command line, a programming run's result), their columns
// stand side by side in the same row, so a new value or a changed word is
// changed once, here; `code` is the machine word ("no-answer", kebab-case)
// that the command line's JSON writes.
//
// Change a report's words here; the places that show them only arrange
// them (counts, addresses, punctuation).
#pragma once

#include <string>

#include "core/module_events.h"

// Why a byte of a job was not confirmed.
struct NotConfirmedWords {
  NotConfirmed value;
  const char* code;    // "mismatch", "no-answer", "no-value"
  const char* box;     // the window's result box: "no value to write"
  const char* result;  // a programming run's result lines and the command line: "no value"
};
const NotConfirmedWords& Words(NotConfirmed why);
const char* Code(NotConfirmed why);

// How a memory job ended.
struct JobEndWords {
  JobEnd value;
  const char* code;        // "completed", "no-answer", "line-lost", "interrupted", ...
  const char* statusLine;  // after the counts: "stopped: line lost"; "" when completed
  const char* box;         // why the rest was not sent: "the line was lost"
  const char* result;      // why a programming run stopped: "the port lost its line"
};
const JobEndWords& Words(JobEnd end);
const char* Code(JobEnd end);

// How one command ended. A mismatch's words are followed by its position
// (WithPosition).
struct CommandEndWords {
  CommandEnd value;
  const char* code;         // "confirmed", "fast-ack", "mismatch", "no-answer", "sent-blind", ...
  const char* statusLine;   // "ACK", "echo mismatch at character"
  const char* commandLine;  // "confirmed", "echo mismatch at character"
};
const CommandEndWords& Words(CommandEnd end);
const char* Code(CommandEnd end);

// A column's words for `report`, with the character of a mismatch:
// WithPosition(Words(end).statusLine, report) gives "echo mismatch at character 3".
std::string WithPosition(const char* words, const CommandReport& report);
