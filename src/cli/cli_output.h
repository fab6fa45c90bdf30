// SPDX-License-Identifier: GPL-3.0-or-later
// CliOutput: where a report's lines, JSON events and progress go. The
// terminal's streams for one module (StreamOutput); a station's shared
// output, which names the port, for several at once (cli_station.h).
#pragma once

#include <QJsonObject>
#include <string>

class CliOutput {
 public:
  virtual ~CliOutput() = default;
  // A line for standard output, without its line end.
  virtual void Line(const std::string& line) = 0;
  // A message for standard error, without "daxo-cli: " and its line end.
  virtual void Message(const std::string& text) = 0;
  // One JSON event for standard output.
  virtual void Event(const QJsonObject& event) = 0;
  // A stage ("write", "verify", "read") has `done` of `total` steps behind it.
  virtual void Progress(const std::string& stage, int done, int total) = 0;
  // What shows progress makes room for other lines.
  virtual void EndProgress() = 0;
};

// Standard output and error as they are, and a progress bar on standard
// error when that is a terminal (never with JSON).
class StreamOutput final : public CliOutput {
 public:
  explicit StreamOutput(bool json);
  void Line(const std::string& line) override;
  void Message(const std::string& text) override;
  void Event(const QJsonObject& event) override;
  void Progress(const std::string& stage, int done, int total) override;
  void EndProgress() override;

 private:
  bool json_;
  bool terminal_;
  bool progressShown_ = false;
};

// An event as one line of compact JSON.
std::string EventLine(const QJsonObject& event);
