// CliReport: what the command line prints as an operation goes: plain lines
// on standard output, or with --json one JSON object per line per event;
// a progress bar on standard error when that is a terminal (never with
// --json). Errors go to standard error with "daxo-cli: ".
#pragma once

#include <QJsonObject>
#include <string>

#include "memory/channel_plan.h"
#include "production/module_programmer.h"

class CliReport final : public ProgrammerListener {
 public:
  explicit CliReport(bool json);

  void CommandDone(const CommandReport& report) override;
  void ByteDone(JobKind kind, int address, bool confirmed) override;
  void Progress(const std::string& stage, int done, int total) override;
  void Verified(int address, int expected, int read) override;

  // A line of its own ("wrote image.hex"), as {"event": event, "message": text} in JSON.
  void Say(const std::string& event, const std::string& text);
  // What came back after a command; `cutShort`, when given, says how it was
  // cut short ("after 4096 bytes, the line still busy").
  void Reply(const std::string& bytes, const std::string& cutShort = "");
  // The end: every count and failure; returns the exit status (0 or 1).
  int Result(const ProgramResult& result);
  // The channel plan: a line (or a "channel" event) per channel, then the
  // result: 0 when every channel is valid, else 1.
  void Channel(const channel_plan::Channel& channel, bool transmitOnly);
  int PlanResult(const std::vector<channel_plan::Channel>& channels, const std::string& knownAs);

  // A usage, file or port error: said on standard error (and as JSON); 2.
  int Error(const std::string& text);
  // An operation that did not get what it needed from the module: said as
  // an error is; 1.
  int Failed(const std::string& text);

 private:
  void Emit(const QJsonObject& object);
  void EndProgress();

  bool json_;
  bool progressShown_ = false;
  bool terminal_;
};

// How a command ended, in words ("confirmed", "echo mismatch at character 3").
std::string CommandEndText(const CommandReport& report);
