// SPDX-License-Identifier: GPL-3.0-or-later
// ModuleCore: one conversation with a module, without a window.
//
// It owns what the conversation needs: the command transaction in flight
// (Transaction), the watchdog count (RetryTicks), the image of the module's
// memory (EepromImage) and the three memory loops: the read-all loop, the
// write job for echoing modules and the blind write job for transmit-only
// ones. Each loop takes one step per tick of its Ticker; the front end owns
// the timers and calls the tick operations from them. What happened is
// reported through ModuleEvents; log lines go through Transaction.LogLine.
//
// Use: build it with the five tickers, a ModuleEvents and a way to reach
// the port; bind the port to Transaction with the front end's sinks (its
// log lines, the fast-ack state and what arrives between transactions:
// Transaction.BindPort) or, for the window's one conversation, let
// Transaction serve the ports bound to none (Transaction.ServeUnboundPorts).
//
// Threading: every operation runs on one thread (the main thread, or the
// thread of a link that drives one of several modules); the
// transaction hook runs on the receive thread and shares Transaction, the
// reply slot being filled and the job record, all under Transaction.Lock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/module_type.h"
#include "core/module_events.h"
#include "core/ticker.h"
#include "protocol/qx_cmd.h"

class SerialComms;

// Each ticks at its rhythm of core/rhythms.h.
struct ModuleTickers {
  Ticker* watchdog;    // abandons a command that draws no answer
  Ticker* delayedAck;  // the "ACK" after a command to a transmit-only module
  Ticker* readAll;     // the read-all loop (its rhythm or the quick one)
  Ticker* writeJob;    // the write job
  Ticker* blindWrite;  // the blind write job
};

class ModuleCore {
 public:
  static constexpr int kMemorySize = 256;
  static constexpr int kWaitingTicks = 10;  // ticks a loop waits for one transaction

  ModuleCore(ModuleTickers tickers, ModuleEvents& events, std::function<SerialComms*()> port);
  // Ends the transaction in flight without reporting it.
  ~ModuleCore();
  ModuleCore(const ModuleCore&) = delete;
  ModuleCore& operator=(const ModuleCore&) = delete;

  // Commands.
  // Sends one command the way the module type needs: a transaction with
  // the watchdog for an echoing module, the command and a delayed "ACK"
  // for a transmit-only one; nothing without a module type or a port.
  void SendCommand(const std::string& command, std::optional<ModuleType> moduleType);
  // A transaction with echo check whatever the module type, no watchdog.
  void SendDirect(const std::string& command);
  void WatchdogTick();
  void DelayedAckTick();
  // The least time the answer to a command is waited for, besides the ten
  // ticks (which alone decide while this is not set): the line's time for
  // the exchange at `baud` (see AnswerWaitMs), and for a write job's byte
  // also `writeMinimumMs`, since its pace may be far shorter than the
  // window's rhythm::kWriteJobMs. A front end whose ticks may be short sets it (the
  // command line); the window never does.
  void SetAnswerWait(int writeMinimumMs, int baud);
  // The longest of these waits for a command of `commandLength` characters
  // with a reply of `replyLength`: the write minimum, or twice the wire time
  // of the command, its echo, "ACK" and the reply with its line end (10 bits
  // a byte) and 50 ms for the module, whichever is longer.
  int AnswerWaitMs(size_t commandLength, int replyLength) const;
  // A transmit-only module's "ACK" is still to be sent.
  bool DelayedAckPending() const { return tickers_.delayedAck->IsActive(); }
  // Ends the transaction in flight, if any (reported as abandoned).
  void Abandon();
  // The same, and the transaction lets go of the port it used: before the
  // front end closes or replaces its port.
  void ReleasePort();

  // The memory image.
  std::string Slot(int address);
  // Gives slots new texts; a read still on its way no longer overwrites them.
  void PutSlots(int first, const std::vector<std::string>& texts);

  // The memory loops. A start ends any other loop (and a read in flight no
  // longer fills its slot); the same loop started again takes the new values.
  void StartReadAll(int intervalMs);
  // Reads `count` addresses from `first` into the image, one a tick, without
  // the listing: for a caller that keeps the values itself.
  void StartRead(int first, int count, int intervalMs);
  // The read loop's next step at once, when it runs: reads paced by the
  // end of the one before rather than by the tick.
  void ReadNextNow();
  // Stops the loops' timers without ending their job: no further step is
  // taken, the byte in flight still ends and counts. StopLoops ends the job.
  void HoldLoops() { StopOtherLoops(nullptr); }
  void StartWriteJob(int first, int count);
  void StartBlindWriteJob(int first, int count);
  // The write job's rhythm (the window keeps rhythm::kWriteJobMs).
  void SetWritePace(int ms) { tickers_.writeJob->SetInterval(ms); }
  void ReadAllTick();
  void WriteJobTick();
  void BlindWriteTick();
  bool JobRunning();
  // True while a write job or blind write job runs; *progress tells how far.
  bool WriteJobRunning(JobResult* progress);
  // Stops whichever loop runs; its job ends as stopped, without a word.
  void StopLoops();
  // A port is open but its line has gone (a hang-up, a device pulled out).
  bool LineGone() const { return PortOpen() && !LineUp(); }

  TransactionState Transaction;
  std::array<std::string, kMemorySize>
      EepromImage;     // hex texts ("3F"); a reply's slot under Transaction.Lock
  int MemAddress = 0;  // the address of the next step of the running loop
  int MemCount = 0;    // bytes of the running write job not yet sent
  int RetryTicks = 0;  // ticks spent waiting for a transaction (also the watchdog's)

 private:
  struct Job {
    int id = 0;
    bool running = false;
    bool lastSent = false;  // the last byte is on its way: its end finishes the job
    JobResult result;
  };

  SerialComms* Port() const { return port_(); }
  bool PortOpen() const;  // a port is open (its line may have gone)
  bool LineUp() const;    // a port is open and its line is there
  // True when a command can go out; otherwise says once that nothing was sent.
  bool CanSend();
  void Log(const std::string& line);
  void StopOtherLoops(Ticker* keep);
  void BeginJob(JobKind kind, int first, int count);
  void StartJob(Ticker* loop, JobKind kind, int first, int count);
  // With the lock held.
  void FinishJob(JobEnd end);
  TransactionEndHandler ByteEnd(int address);
  bool WaitingForTransaction(bool* gaveUp);
  // Before a transaction begins: when its answer is due at the earliest.
  void ArmAnswerWait(const std::string& command, int replyLength, int minimumMs = 0);
  int LineTimeMs(size_t commandLength, int replyLength) const;
  // The transaction's answer may still come in time (see SetAnswerWait).
  bool AnswerStillDue() const;
  bool ReadAllStep();
  bool WriteJobStep();
  bool BlindWriteStep();
  bool SlotToWrite(std::string* command);
  bool EndJob(JobEnd end);  // false, for a step that ends its loop
  bool EndWithLineLost(JobKind kind);
  bool EndWithoutLine(JobKind kind);  // the line lost, or no port open at all
  void RecordSent(bool last);
  void ByteNotSent(int address, NotConfirmed why);
  template <typename Step>
  void RunStep(Ticker* loop, Step step);

  ModuleTickers tickers_;
  ModuleEvents* events_;
  std::function<SerialComms*()> port_;
  Job job_;                    // guarded by Transaction.Lock
  int readEnd_ = kMemorySize;  // one past the last address of the running read
  bool listing_ = true;        // the running read lists what it read
  bool nothingSentSaid_ = false;
  int writeMinimumMs_ = 0;  // SetAnswerWait; 0 and 0: the ticks alone
  int lineBaud_ = 0;
  std::chrono::steady_clock::time_point answerDue_{};
};
