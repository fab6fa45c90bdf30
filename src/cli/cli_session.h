// SPDX-License-Identifier: GPL-3.0-or-later
// CliSession: what every command but "ports" shares: its checked options,
// the report and the link to the module. Every call into ModuleProgrammer
// is made here, so that how an operation is run (and waited for) is one
// place; each says what it came to through the report.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "common/module_type.h"
#include "core/rhythms.h"
#include "production/module_link.h"
#include "serial/port_info.h"

class CliSession {
 public:
  // `output`, when given, takes what the report prints (a station's, for
  // one of several modules).
  explicit CliSession(const CliOptions& options, CliOutput* output = nullptr);

  CliReport& Report() { return report_; }
  ModuleLink& Link() { return link_; }
  ::ModuleType Type() const { return moduleType_; }

  // Checks the shared options; 0, or the exit status of an error.
  int CheckOptions();
  // What Open answers in a session that only checks: the command's
  // options and files were all good, and it would now talk to the module.
  static constexpr int kReadyToOpen = -1;
  // From now on Open opens nothing and answers kReadyToOpen, so that a
  // command run on this session checks its options and input files and
  // stops before the module: a station checks once what every module shares.
  void CheckOnly() { openStatus_ = kReadyToOpen; }

  // Opens the port; 0, or 2 with a message that says what to do. Once
  // open it stays so; after a failed open it answers the same status
  // without saying it again.
  int Open();
  // The port as it was described when it opened (its device, an adapter's
  // serial number), kept for a report after the line is gone; the device
  // is "" before a good open.
  const PortDescription& OpenedPort() const { return openedPort_; }
  // What the module says after a command, taken as it arrives outside any
  // transaction: until the line has been quiet for `quietMs`, `complete`
  // (when given) holds for what came, or the run is interrupted; cut
  // short after `windowMs` or ModuleLink::kReceivedLimit bytes on a line
  // that never falls quiet. *end says which.
  enum class ReplyEnd { Quiet, Complete, TimeLimit, SizeLimit };
  std::string CollectReply(int quietMs, int windowMs,
                           const std::function<bool(const std::string&)>& complete, ReplyEnd* end);
  // The text the module answers to the version query, without its line
  // end; "" when it does not answer with one (a transmit-only module is
  // not asked). Opens the port; shows nothing of the exchange.
  std::string AskVersion();
  // Reading needs a module that answers: 0, or 2 with why.
  int NeedsEcho(const std::string& what);

  // An interrupt: the operation stops once the command in flight has ended.
  void Interrupt();
  bool Interrupted() const { return interrupted_; }

  // One command as "Send Command" sends it for the module type, or with
  // echo check whatever the type ("Calibrate"). Its end is reported as a
  // command event; *sent is false when nothing could be sent. Returns
  // whether it was confirmed, with the stop code set when not.
  bool Send(const std::string& command, bool direct, bool* sent);
  // Reads `count` addresses from `first`, reporting each value (JSON) and
  // what did not answer (words); counts "read" and "of". True when every
  // address gave its byte.
  bool Read(int first, int count, MemoryBytes* bytes);
  // What the last read came to where it gave no byte, in words.
  std::vector<std::string> LastReadLines();
  // Writes the bytes (an echoing module confirms each; a transmit-only one
  // gets the blind write), with `verify` reads every one back; reports the
  // result and returns the exit status (0 or 1).
  int Write(const MemoryBytes& bytes, ModuleType moduleType, bool verify);
  // The profile's commands, its bytes and their read-back; the exit status.
  int Apply(const ModuleProfile& profile);

  // What the operations left for the production record: the bytes the
  // module confirmed (as written), and those it gave when read.
  const MemoryBytes& WrittenBytes() const { return written_; }
  const MemoryBytes& ReadBytes() const { return read_; }

 private:
  // Why a write or a profile stopped early, as a code ("" when it did not).
  std::string StopCode(const ProgramResult& result);
  // Keeps the bytes of `bytes` the module confirmed.
  void KeepConfirmed(const MemoryBytes& bytes, const ProgramResult& result);

  const CliOptions& options_;
  CliReport report_;
  ModuleLink link_;
  int baud_ = 19200;
  ModuleType moduleType_ = ModuleType::Transceiver;
  int paceMs_ = rhythm::kWriteJobMs;
  bool interrupted_ = false;
  int openStatus_ = kNotOpened;
  PortDescription openedPort_;
  MemoryBytes written_, read_;
  static constexpr int kNotOpened = -2;
};
