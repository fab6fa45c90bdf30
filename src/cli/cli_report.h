// SPDX-License-Identifier: GPL-3.0-or-later
// CliReport: what the command line prints as an operation goes: plain lines
// on standard output, or with --json one JSON object per line per event,
// ending with exactly one "result" (the manual page's "JSON events" lists
// them all); a progress bar on standard error when that is a terminal
// (never with --json). Errors go to standard error with "daxo-cli: ".
// All of it goes through a CliOutput: the terminal's streams, or a
// station's output when several modules are worked at once.
#pragma once

#include <QJsonObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "memory/channel_plan.h"
#include "production/module_programmer.h"
#include "serial/port_info.h"

class CliReport final : public ProgrammerListener {
 public:
  // `command` names the command for the "see: daxo-cli COMMAND --help" of a
  // usage error; empty before one is known. `output`, when given, takes
  // what is printed (it must outlive the report); else standard output and error.
  CliReport(bool json, std::string command, CliOutput* output = nullptr);

  void CommandDone(const CommandReport& report) override;
  void ByteDone(JobKind kind, int address, std::optional<NotConfirmed> why) override;
  void Progress(const std::string& stage, int done, int total) override;
  void Verified(int address, int expected, int read) override;

  // While a memory job runs, its commands say their end through the result,
  // not a line each (JSON still has a "command" event per command); the
  // first `shownFirst` commands (a profile's own) are still shown.
  void SetInJob(bool inJob, int shownFirst = 0) {
    inJob_ = inJob;
    shownFirst_ = shownFirst;
  }

  // A file written: `text` in words, a "saved" event in JSON.
  void Saved(const std::string& text, const std::string& file, int bytes, bool partial);
  // Nothing was written: `text` in words, an "unsaved" event in JSON.
  void Unsaved(const std::string& text);
  // Lines for people only (what a read came to); JSON has "read" events.
  void Lines(const std::vector<std::string>& lines);
  // The values a read gave, one "read" event per address asked (JSON only).
  void ReadValues(int first, const std::vector<std::optional<uint8_t>>& values,
                  const ReadDetail& detail);
  // What came back after a command; `cutShort` (a code, "size-limit" or
  // "time-limit") and `cutText` say how it was cut short, when it was.
  void Reply(const std::string& bytes, const std::string& cutShort = "",
             const std::string& cutText = "");
  // A port that opens ("ports").
  void Port(const PortDescription& port, bool busy = false);
  void Interrupted(const char* signalName);

  // The end of a write or a profile: every count and failure in words, the
  // result's fields in JSON; returns the exit status (0 or 1).
  int Result(const ProgramResult& result, const std::string& stopped);
  // The channel plan: a line (or a "channel" event) per channel, then the
  // counts: 0 when every channel is valid, else 1.
  void Channel(const channel_plan::Channel& channel, bool transmitOnly);
  // `knownAs`: the code of a table the program writes itself, or "".
  int PlanResult(const std::vector<channel_plan::Channel>& channels, const std::string& knownAs);
  // A count of the result ("read", "of", "found", ...).
  void Count(const char* key, int value) { result_[key] = value; }
  // Why the operation stopped (a code, see cli_codes.h); the first one holds.
  void Stopped(const std::string& code);

  enum class ErrorKind { Usage, File, Port };
  // An error that ends the run before or instead of the operation: said on
  // standard error (and as JSON); 2. A usage error adds where to look.
  int Error(ErrorKind kind, const std::string& text);
  // An operation that did not get what it needed from the module: said as
  // an error is; 1.
  int Failed(const std::string& text);

  // The end of every run: the one "result" object in JSON. Returns `status`.
  int Finish(int status);

  // What the run came to, for a station's account of it: the result's
  // fields (the counts), the stop code, and the first fault in words ("" when
  // there was none).
  const QJsonObject& Counts() const { return result_; }
  const std::string& StopCode() const { return stopped_; }
  const std::string& Fault() const { return fault_; }
  // While set, the programmer's reports are not shown (a question of the
  // station's own, such as the module's version, before the work).
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  void Emit(const QJsonObject& object);
  void EndProgress();
  void NoteFault(const std::string& text);

  bool json_;
  std::string command_;
  std::unique_ptr<CliOutput> ownOutput_;
  CliOutput* output_;
  bool inJob_ = false;
  bool quiet_ = false;
  std::string fault_;
  int shownFirst_ = 0;
  QJsonObject result_;
  std::string stopped_;
};

// How a command ended, in words ("confirmed", "echo mismatch at character 3").
std::string CommandEndText(const CommandReport& report);
