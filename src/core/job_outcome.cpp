#include "core/job_outcome.h"

#include <cstdio>

namespace {

constexpr size_t kListed = 5;  // addresses named before "and n more"

const char* Reason(NotConfirmed why) {
  switch (why) {
    case NotConfirmed::Mismatch:
      return "echo mismatch";  // the word the status line and the command line use
    case NotConfirmed::Silence:
      return "no answer";
    case NotConfirmed::EmptySlot:
      return "no value to write";
  }
  return "";
}

}  // namespace

std::string AddressText(int address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", address);
  return text;
}

const char* const kNothingSentText =
    "No port is open, so nothing was sent to the module.\n\n"
    "Choose the module's port with File, \"Change RS232 Settings\" (Ctrl+R).";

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
      text += AddressText(r.failed[i].first) + " (" + Reason(r.failed[i].second) + ")";
    }
    if (r.failed.size() > kListed) {
      text += " and " + std::to_string(r.failed.size() - kListed) + " more";
    }
    text += ".";
  }
  int tried = r.sent;
  for (const auto& failure : r.failed) tried += failure.second == NotConfirmed::EmptySlot;
  if (tried < r.count) {
    const int from = r.first + tried;
    const int to = r.first + r.count - 1;
    text += "\n\nNot sent: " + AddressText(from) + (from < to ? " to " + AddressText(to) : "") +
            (r.end == JobEnd::LineLost ? " (the line was lost)." : " (the job stopped).");
  }
  return text;
}

std::string StopWritingQuestion(const JobResult& running) {
  return "The module's memory is being written: " + std::to_string(running.sent) + " of " +
         std::to_string(running.count) +
         " bytes sent so far. Exiting now leaves the rest unwritten.\n\nStop writing and exit?";
}
