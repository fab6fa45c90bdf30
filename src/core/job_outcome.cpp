// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/job_outcome.h"

#include "common/hex_text.h"
#include "core/outcome_words.h"

namespace {

// With 7 failures, 5 are named and then "and 2 more".
constexpr size_t kListed = 5;  // addresses named before "and n more"

}  // namespace

const char* const kNothingSentText =
    "No port is open, so nothing was sent to the module.\n\n"
    "Choose the module's port with File, \"Change RS232 Settings\" (Ctrl+R).";

// Empty for a job that is not a write, one taken over, one without a port, one stopped, or one
// where every byte was confirmed.
std::string UnconfirmedBytesText(const JobResult& r) {
  if (r.kind != JobKind::Write || r.end == JobEnd::TakenOver || r.end == JobEnd::NoPort ||
      r.end == JobEnd::Stopped || r.AllConfirmed()) {
    return "";  // nothing to tell, or told already
  }
  std::string text = std::to_string(r.confirmed) + " of " + std::to_string(r.count) +
                     " bytes confirmed by the module.";
  if (!r.failed.empty()) {
    text += "\n\nNot confirmed: ";
    for (size_t i = 0; i < r.failed.size() && i < kListed; ++i) {
      if (i > 0) text += ", ";
      text += AddressName(r.failed[i].first) + " (" + Words(r.failed[i].second).box + ")";
    }
    if (r.failed.size() > kListed) {
      text += " and " + std::to_string(r.failed.size() - kListed) + " more";
    }
    text += ".";
  }
  // A failure for an empty slot counts as tried though it was not sent. With first 100, count 10,
  // sent 6 and one empty-slot failure, tried is 7, so 107 to 109 are reported as not sent. A
  // single address is named alone.
  int tried = r.sent;
  for (const auto& failure : r.failed) tried += failure.second == NotConfirmed::EmptySlot;
  if (tried < r.count) {
    const int from = r.first + tried;
    const int to = r.first + r.count - 1;
    text += "\n\nNot sent: " + AddressName(from) + (from < to ? " to " + AddressName(to) : "") +
            " (" + Words(r.end).box + ").";
  }
  return text;
}

// Counts bytes sent, not confirmed, since the job is still running.
std::string StopWritingQuestion(const JobResult& running) {
  return "The module's memory is being written: " + std::to_string(running.sent) + " of " +
         std::to_string(running.count) +
         " bytes sent so far. Exiting now leaves the rest unwritten.\n\nStop writing and exit?";
}
