// SPDX-License-Identifier: GPL-3.0-or-later
// StatusLine: the one-line summary a front end may show of the connection,
// the last command's end, the running or last memory job and the traffic
// record, built from the reports of the port and the module core.
//
// Example: "COM1 -> /dev/ttyUSB0, open, 19200 8N1 NONE | QX_CMD#C7: ACK |
// SET: 57 of 120 confirmed". One thread (the caller's).
#pragma once

#include <string>

#include "core/module_events.h"
#include "serial/port_tap.h"

// Where the user chooses the main port: named wherever the program says
// that no port is open.
constexpr const char* kChoosePortItem = "File, Change RS232 Settings (Ctrl+R)";

struct PortStatus {
  enum class State { None, Open, Failed, LineLost };
  State state = State::None;
  std::string name;      // "COM1"
  std::string device;    // "/dev/ttyUSB0"
  std::string settings;  // "19200 8N1 NONE"
  std::string failure;   // the system's reason, when the open failed
};

std::string PortStatusText(const PortStatus& port);
std::string CommandStatusText(const CommandReport& report);
// `label` names what started the job ("SET"); `running` while it goes on.
std::string JobStatusText(const std::string& label, const JobResult& job, bool running);

class StatusLine {
 public:
  // What a port's tap reported: an open, a failure, a close, a lost line,
  // new line settings.
  void PortChanged(const std::string& name, PortEvent event, const std::string& detail);
  // The open port's line settings as they are now ("19200 8N1 NONE").
  void SetLineSettings(const std::string& settings);
  void CommandEnded(const CommandReport& report) { command_ = CommandStatusText(report); }

  void JobStarted(const std::string& label, JobKind kind, int first, int count);
  void ByteConfirmed();
  void ByteNotConfirmed(int address, NotConfirmed why);
  void WriteProgress(int remaining);
  void JobFinished(const JobResult& result);

  // The file being recorded to, "" when none.
  void SetRecording(const std::string& file);

  // The parts that have something to say, in order, joined by " | ".
  std::string Text() const;

 private:
  PortStatus port_;
  std::string command_;
  std::string jobLabel_;
  JobResult job_;
  bool jobRunning_ = false;
  bool jobSeen_ = false;
  std::string recording_;
};
