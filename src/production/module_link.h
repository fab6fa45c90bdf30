// SPDX-License-Identifier: GPL-3.0-or-later
// ModuleLink: a port and a module core driven by timers of their own, for a
// program without a window (the command line, tests, benchmarks). Its port
// is bound to its core's transaction state (TransactionState::BindPort), so
// the hooks find their own link: several links, each on its own thread
// with its own event loop, drive several modules at once.
//
// Used on the thread that built it (its timers and reports live there),
// except that the hooks run on the port's receive thread.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/module_core.h"
#include "core/ticker.h"
#include "production/blocking_programmer.h"
#include "production/module_programmer.h"

class SerialComms;

class ModuleLink {
 public:
  explicit ModuleLink(ProgrammerListener* listener = nullptr);
  ~ModuleLink();
  ModuleLink(const ModuleLink&) = delete;
  ModuleLink& operator=(const ModuleLink&) = delete;

  // Opens `portName` (a COM name) at `baud`, 8N1, no handshaking, and
  // throws away what already waited on the line (the echo or answer of a
  // command an earlier program left unfinished), so that it cannot be taken
  // for the first command's echo. False with *error set (the system's
  // reason) when it cannot. The answer to each command is waited for at
  // least as long as the window waits for a written byte's, and no less
  // than the line's time for the exchange at `baud` (ModuleCore::SetAnswerWait).
  bool Open(const std::string& portName, int baud, std::string* error);
  // Before Open: a lost line is told to `tell`, on the port's receive
  // thread, instead of in the message box the serial layer would show (a
  // station run says it on its output, which names the module's port).
  void TellLineLoss(std::function<void(const std::string& reason)> tell);
  SerialComms* Port() const { return port_.get(); }
  ModuleCore& Core() { return core_; }
  // The programmer's operations, each run to its end.
  BlockingProgrammer& Programmer() { return blocking_; }
  // The write job's rhythm; rhythm::kWriteJobMs unless changed. It sets when the next
  // byte starts, never how long an answer is waited for (see Open).
  void SetWritePace(int ms) { core_.SetWritePace(ms); }
  // The longest a memory command's answer is waited for on this line.
  int AnswerWaitMs() const;

  // Bytes kept of what arrives outside any transaction until it is taken:
  // a line that never falls quiet does not fill the memory.
  static constexpr size_t kReceivedLimit = 4096;
  // What arrived outside any transaction (a reply, a version text) since
  // the last call, at most kReceivedLimit bytes (the first ones); *dropped,
  // when given, gets how many more were thrown away. And the activity log's lines.
  std::string TakeReceived(size_t* dropped = nullptr);
  std::vector<std::string> TakeLogLines();

 private:
  void OutsideTransaction(const char* data, int count);
  void LogLine(const char* data, int count);

  QTimer watchdog_, delayedAck_, readAll_, writeJob_, blindWrite_;
  QTimerTicker watchdogTicker_{&watchdog_}, delayedAckTicker_{&delayedAck_},
      readAllTicker_{&readAll_}, writeJobTicker_{&writeJob_}, blindWriteTicker_{&blindWrite_};
  ModuleProgrammer programmer_;
  BlockingProgrammer blocking_{programmer_};
  class LineLossTap;
  std::unique_ptr<LineLossTap> lineLossTap_;  // outlives the port it is given to
  std::unique_ptr<SerialComms> port_;
  ModuleCore core_;

  std::mutex mutex_;  // guards the two below (the receive thread adds to them)
  std::string received_;
  size_t receivedDropped_ = 0;
  std::vector<std::string> logLines_;
};
