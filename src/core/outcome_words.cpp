// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/outcome_words.h"

#include <array>

namespace {

// Rows in the order of the enum's values (a test checks each row's value).
const std::array<NotConfirmedWords, 3> kNotConfirmed = {{
    {NotConfirmed::Mismatch, "mismatch", "echo mismatch", "echo mismatch"},
    {NotConfirmed::Silence, "no-answer", "no answer", "no answer"},
    {NotConfirmed::EmptySlot, "no-value", "no value to write", "no value"},
}};

// A completed job tried every byte, so the box never gives it a reason.
const std::array<JobEndWords, 6> kJobEnd = {{
    {JobEnd::Completed, "completed", "", "the job stopped", ""},
    {JobEnd::Silence, "no-answer", "stopped: no answer", "the job stopped",
     "the module stopped answering"},
    {JobEnd::LineLost, "line-lost", "stopped: line lost", "the line was lost",
     "the port lost its line"},
    {JobEnd::NoPort, "no-port", "nothing sent: no port", "the job stopped", "no port is open"},
    {JobEnd::Stopped, "interrupted", "stopped", "the job stopped", "stopped"},
    {JobEnd::TakenOver, "taken-over", "replaced by another job", "the job stopped", "stopped"},
}};

// Rows follow the order of CommandEnd's values, one for each of its eight values, so RowOf can
// pick a row by the value alone; the mismatch rows' words end in "at character", to which
// WithPosition adds the position.
const std::array<CommandEndWords, 8> kCommandEnd = {{
    {CommandEnd::Confirmed, "confirmed", "ACK", "confirmed"},
    {CommandEnd::FastAck, "fast-ack", "fast ACK", "fast ACK"},
    {CommandEnd::Mismatch, "mismatch", "echo mismatch at character", "echo mismatch at character"},
    {CommandEnd::NoAnswer, "no-answer", "no answer", "no answer"},
    {CommandEnd::TakenOverByLoop, "taken-over", "abandoned by a memory loop", "abandoned"},
    {CommandEnd::Replaced, "replaced", "replaced by a newer command", "abandoned"},
    {CommandEnd::Abandoned, "abandoned", "abandoned", "abandoned"},
    {CommandEnd::SentWithoutEcho, "sent-blind", "sent (a transmit-only module does not echo)",
     "sent (a transmit-only module does not echo)"},
}};

// Picks a row by the enum's underlying value, which works only while each table keeps its rows in
// enum order. A value past the end falls back to the last row: with kNotConfirmed (N = 3), index 2
// gives the EmptySlot row, and an index of 5 would give that row too.
template <typename Row, size_t N, typename Enum>
const Row& RowOf(const std::array<Row, N>& table, Enum value) {
  const auto at = static_cast<size_t>(value);
  return table[at < N ? at : N - 1];
}

}  // namespace

// Each Code reads the code field of the row that the matching Words finds, so both always agree.
const NotConfirmedWords& Words(NotConfirmed why) { return RowOf(kNotConfirmed, why); }
const char* Code(NotConfirmed why) { return Words(why).code; }

const JobEndWords& Words(JobEnd end) { return RowOf(kJobEnd, end); }
const char* Code(JobEnd end) { return Words(end).code; }

const CommandEndWords& Words(CommandEnd end) { return RowOf(kCommandEnd, end); }
const char* Code(CommandEnd end) { return Words(end).code; }

// Adds the 1-based mismatch position only when the report ended in Mismatch. For example, "echo
// mismatch at character" with mismatchAt 4 becomes "echo mismatch at character 4"; for any other
// end the words come back unchanged.
std::string WithPosition(const char* words, const CommandReport& report) {
  std::string text = words;
  if (report.end == CommandEnd::Mismatch) text += " " + std::to_string(report.mismatchAt);
  return text;
}
