// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/status_text.h"

#include "common/hex_text.h"
#include "core/outcome_words.h"

namespace {

// Printable keeps at most this many bytes of the command, so a 45-byte command shows 40 and then
// "...". Each control byte grows to four characters, so the shown text can be longer than 40.
constexpr size_t kCommandShown = 40;  // longer command texts end in "..."
constexpr size_t kFailuresShown = 3;  // addresses named before "..."

// Control bytes of a typed command as "<0D>", so the line stays one line.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < kCommandShown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes below 0x20 and DEL are bracketed, so "AT\r" shows as "AT<0D>". Bytes from 0x80 up are
    // copied unchanged here, unlike TrafficRecord::PlainText.
    if (byte < 0x20 || byte == 0x7F) {
      out += BracketedByte(byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  if (text.size() > kCommandShown) out += "...";
  return out;
}

// Only ASCII A to Z is lowered, since adding 32 turns 'A' (65) into 'a' (97). A system reason such
// as "Permission denied" then reads "failed: permission denied" in the middle of the line.
std::string LowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

}  // namespace

std::string PortStatusText(const PortStatus& port) {
  switch (port.state) {
    case PortStatus::State::None:
      return std::string("no port; choose one with ") + kChoosePortItem;
    case PortStatus::State::Open: {
      std::string text = port.name + " -> " + port.device + ", open";
      if (!port.settings.empty()) text += ", " + port.settings;
      return text;
    }
    case PortStatus::State::Failed:
      return port.name +
             ": failed: " + LowerFirst(port.failure.empty() ? "cannot be opened" : port.failure) +
             "; choose a port with " + kChoosePortItem;
    case PortStatus::State::LineLost:
      return port.name + ": line lost";
  }
  // The four states above all return, so this is reached only by a value outside the enum.
  return "";
}

std::string CommandStatusText(const CommandReport& report) {
  // The status-line column of the outcome words, with the mismatch position added by WithPosition,
  // for example "QX_CMD#C7: ACK".
  return Printable(report.command) + ": " + WithPosition(Words(report.end).statusLine, report);
}

std::string JobStatusText(const std::string& label, const JobResult& job, bool running) {
  // Used by each kind, for example count 120 and 57 confirmed give "SET: 57 of 120 confirmed".
  const std::string of = " of " + std::to_string(job.count);
  std::string text = label + ": ";
  switch (job.kind) {
    case JobKind::ReadAll:
      text += std::to_string(job.confirmed) + of + " read";
      break;
    case JobKind::BlindWrite:
      text += std::to_string(job.sent) + of + " sent";
      // The note comes only once a blind write has stopped and completed, not while bytes are
      // still going out.
      if (!running && job.end == JobEnd::Completed)
        text += " (a transmit-only module cannot confirm)";
      break;
    case JobKind::Write:
      text += std::to_string(job.confirmed) + of + " confirmed";
      break;
  }
  // At most kFailuresShown addresses are named, so five failures print three and then ", ...". A
  // read-all job says "not read", and both write kinds say "not confirmed".
  if (!job.failed.empty()) {
    text += job.kind == JobKind::ReadAll ? ", not read: " : ", not confirmed: ";
    for (size_t i = 0; i < job.failed.size() && i < kFailuresShown; ++i) {
      text += (i > 0 ? ", " : "") + AddressName(job.failed[i].first);
    }
    if (job.failed.size() > kFailuresShown) text += ", ...";
  }
  // The end words come only after the job stops. An empty statusLine adds nothing, not even the
  // comma.
  const std::string end = Words(job.end).statusLine;
  if (!running && !end.empty()) text += ", " + end;
  return text;
}

// Opened and Failed replace the shown port whatever its name. The other events act only on the
// port already shown, so reports from another port's tap leave the line alone.
void StatusLine::PortChanged(const std::string& name, PortEvent event, const std::string& detail) {
  using State = PortStatus::State;
  switch (event) {
    case PortEvent::Opened:
      // On an open, detail is the device. Settings stay empty until a Configured event brings
      // them.
      port_ = PortStatus{State::Open, name, detail, "", ""};
      break;
    case PortEvent::Failed:
      port_ = PortStatus{State::Failed, name, "", "", detail};
      break;
    case PortEvent::Configured:
      if (name == port_.name) SetLineSettings(detail);
      break;
    case PortEvent::Closed:
      // A failed port keeps its state on close, so the failure reason and the hint to choose a
      // port stay visible.
      if (name == port_.name && port_.state != State::Failed) port_ = PortStatus{};
      break;
    case PortEvent::LineLost:
      // Only an open port can lose its line, so a LineLost after a failure or a close changes
      // nothing.
      if (name == port_.name && port_.state == State::Open) port_.state = State::LineLost;
      break;
    case PortEvent::Dropped:
      break;
  }
}

void StatusLine::SetLineSettings(const std::string& settings) {
  if (port_.state == PortStatus::State::Open) port_.settings = settings;
}

// Starting a job clears the counts and failures of the one before. jobSeen_ stays true from then
// on, so the last job keeps its part of the line after it ends.
void StatusLine::JobStarted(const std::string& label, JobKind kind, int first, int count) {
  jobLabel_ = label;
  job_ = JobResult{};
  job_.kind = kind;
  job_.first = first;
  job_.count = count;
  jobRunning_ = true;
  jobSeen_ = true;
}

void StatusLine::ByteConfirmed() { ++job_.confirmed; }

void StatusLine::ByteNotConfirmed(int address, NotConfirmed why) {
  job_.failed.emplace_back(address, why);
}

// Derived from what is left, for example count 120 with 63 remaining gives 57 sent.
void StatusLine::WriteProgress(int remaining) { job_.sent = job_.count - remaining; }

void StatusLine::JobFinished(const JobResult& result) {
  // The final result replaces the counts gathered byte by byte, so any difference is settled by
  // the core's own tally.
  job_ = result;
  jobRunning_ = false;
  jobSeen_ = true;
}

void StatusLine::SetRecording(const std::string& file) {
  recording_ = file.empty() ? "" : "recording to " + file;
}

// The port part always comes first. The command, job and recording parts follow only when they
// have text.
std::string StatusLine::Text() const {
  std::string text = PortStatusText(port_);
  auto add = [&text](const std::string& part) {
    if (!part.empty()) text += " | " + part;
  };
  add(command_);
  if (jobSeen_) add(JobStatusText(jobLabel_, job_, jobRunning_));
  add(recording_);
  return text;
}
