// SPDX-License-Identifier: GPL-3.0-or-later
// ModuleProgrammer: whole operations on one module over a ModuleCore (send a
// command and wait for its end, write bytes, read them back, apply a
// profile), for the command line and the window alike, so that both send
// the same bytes for the same operation.
//
// It sees the core's reports as its ModuleEvents (the command line builds
// the core with it; the window hands its reports on) and copies each to the
// main thread, where all its state lives. An operation is a chain of steps:
// each starts something on the core and waits for the report that ends it,
// so it never holds the event loop; the front end's timers keep driving the
// core, and the operation says its end through the handler it was started
// with. Cancel (from a button, say) ends it early. A program without a
// window runs an operation to its end with BlockingProgrammer.
//
// Reads are paced by completion: the next address is asked as soon as the
// last one ended. Writes keep the core's write rhythm.
#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/main_thread_queue.h"
#include "common/module_type.h"
#include "core/module_events.h"
#include "profile/module_profile.h"

class ModuleCore;

// What the programmer tells as it goes (main thread).
class ProgrammerListener {
 public:
  virtual ~ProgrammerListener() = default;
  virtual void CommandDone(const CommandReport& /*report*/) {}
  // `why` is empty for a byte confirmed (or read), else why it was not.
  virtual void ByteDone(JobKind /*kind*/, int /*address*/, std::optional<NotConfirmed> /*why*/) {}
  // A stage ("write", "verify", "read") has `done` of `total` steps behind it.
  virtual void Progress(const std::string& /*stage*/, int /*done*/, int /*total*/) {}
  // A byte read back: `read` is -1 when the module did not answer.
  virtual void Verified(int /*address*/, int /*expected*/, int /*read*/) {}
};

struct CommandResult {
  CommandReport report;
  bool sent = false;  // false: no open port, nothing left

  bool Confirmed() const {
    return sent && (report.end == CommandEnd::Confirmed || report.end == CommandEnd::FastAck ||
                    report.end == CommandEnd::SentWithoutEcho);
  }
};

// The outcome of writing (and reading back) some memory bytes, or of a profile.
struct ProgramResult {
  std::vector<CommandResult> commands;  // those sent, in order
  int bytesTotal = 0;
  int bytesConfirmed = 0;  // echoed and acknowledged; for a blind write, sent
  bool blind = false;      // written to a transmit-only module, which cannot confirm
  std::vector<std::pair<int, NotConfirmed>> notConfirmed;  // address, why
  std::vector<int> notSent;                                // left out after a stop
  std::string stoppedBecause;                              // empty, or why the rest was not done
  bool verified = false;                                   // the bytes were read back
  int bytesVerified = 0;
  struct Difference {
    int address;
    int expected;
    int read;  // -1: no answer
  };
  std::vector<Difference> differences;

  bool AllGood() const;
};

// What a read came to beyond its bytes: the addresses that gave no byte,
// and why.
struct ReadDetail {
  std::vector<int> unanswered;  // asked; no answer came
  // Answered with a text that is no byte (empty: the echo of the read was wrong).
  std::vector<std::pair<int, std::string>> wrongAnswers;
  std::vector<int> notRead;    // never asked: the read stopped before them
  std::string stoppedBecause;  // empty, or why the read stopped early
};

// What a read of bytes came to: the bytes that answered, the addresses
// that did not, and the read job.
struct BytesRead {
  MemoryBytes bytes;
  std::vector<int> unanswered;
  JobResult job;
};

class ModuleProgrammer final : public ModuleEvents {
 public:
  using CommandDone = std::function<void(const CommandResult&)>;
  using ReadDone =
      std::function<void(const JobResult&, const std::vector<std::optional<uint8_t>>& values)>;
  using BytesDone = std::function<void(const BytesRead&)>;
  using ProgramDone = std::function<void(const ProgramResult&)>;

  // Built on the main thread; the listener, if any, outlives it (or is
  // taken away with Detach).
  explicit ModuleProgrammer(ProgrammerListener* listener = nullptr);
  ~ModuleProgrammer() override;
  void Attach(ModuleCore& core) { core_ = &core; }
  // No more listener and no core: for a front end that lets the programmer
  // go while reports it asked for may still be on their way.
  void Detach();

  // The operations, one at a time. Each starts at once and ends with its
  // handler on the main thread: from the event loop, or at once when there
  // is nothing to wait for (no port open).
  //
  // One command the way the module type needs (as SendCommand); ends with
  // its end, and for a transmit-only module with its "ACK".
  void Send(const std::string& command, ModuleType moduleType, CommandDone done);
  // A transaction with echo check whatever the module type ("Calibrate").
  void SendDirect(const std::string& command, CommandDone done);
  // Reads `count` addresses from `first`: values[i] is empty where the
  // module gave no two-digit answer. A module that leaves kSilentReadsToStop
  // addresses in a row unanswered has stopped answering: the read ends there.
  void Read(int first, int count, ReadDone done);
  // The same as the bytes that answered and the addresses that did not.
  void ReadBytes(int first, int count, BytesDone done);
  // Why the addresses of the last read that gave no byte gave none.
  const ReadDetail& LastRead() const { return lastRead_; }
  static constexpr int kSilentReadsToStop = 3;
  // Writes the bytes (an echoing module confirms each; a transmit-only one
  // gets the blind write) and, with `verify`, reads every one back.
  void Write(const MemoryBytes& bytes, ModuleType moduleType, bool verify, ProgramDone done);
  // Sends the profile's commands in order, writes its bytes, reads them back.
  // Stops at the first command not confirmed.
  void Apply(const ModuleProfile& profile, ProgramDone done);

  // Ends the running operation: what was not done is reported as such.
  void Cancel();
  // The same, but first lets the command in flight end (its echo, "ACK"
  // and reply; `boundMs` at most), so that the module is not left half-way
  // through a command and the byte counts as what it came to. Meant for an
  // interrupt that arrives while an operation runs: what stopped says
  // "interrupted" where a Cancel says "cancelled".
  void CancelAfterCommandInFlight(int boundMs);
  bool Cancelled() const { return cancelled_; }

  // ModuleEvents: any thread, the core's lock held; copied to the main thread.
  void CommandEnded(const CommandReport& report) override;
  void ByteConfirmed(JobKind kind, int address) override;
  void ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) override;
  void JobFinished(const JobResult& result) override;
  void DelayedAckSent() override;

 private:
  // The one wait the running operation is in: `then` runs with true once
  // `done` holds, with false when `timeoutMs` have passed first or, for a
  // wait that a cancel ends, the operation is cancelled. Looked at at once,
  // after every report, on a cancel and at the deadline.
  void WaitThen(std::function<bool()> done, int timeoutMs, bool endsOnCancel,
                std::function<void(bool held)> then);
  void Recheck();
  // Starts a job of `bytes` bytes and ends with its result.
  void RunJob(int bytes, const std::function<void()>& start, std::function<void(JobResult)> done);
  void WaitForCommand(int endedBefore, int timeoutMs, CommandDone done);
  int CommandTimeoutMs(size_t commandLength) const;
  // The commands of `profile` from `next` on, then its bytes.
  void ApplyFrom(std::shared_ptr<const ModuleProfile> profile, size_t next,
                 std::shared_ptr<ProgramResult> result, ProgramDone done);
  // The runs of `bytes` from `run` on; then the verification, if asked.
  void WriteRun(std::shared_ptr<const MemoryBytes> bytes, ModuleType moduleType, bool verify,
                size_t run, std::shared_ptr<ProgramResult> result, ProgramDone done);
  void VerifyRun(std::shared_ptr<const MemoryBytes> bytes, size_t run,
                 std::shared_ptr<ProgramResult> result, ProgramDone done);
  void ReadEnded(int first, int count, JobResult result, const ReadDone& done);

  ProgrammerListener* listener_;
  ModuleCore* core_ = nullptr;
  std::unique_ptr<MainThreadQueue> queue_;
  // Main thread only: what the reports brought.
  int commandsHandled_ = 0;
  CommandReport lastReport_;
  int jobsHandled_ = 0;
  JobResult lastJob_;
  int stepsDone_ = 0, stepsTotal_ = 0;
  std::string stage_;
  bool readPaced_ = false;
  int silentReadsInARow_ = 0;
  bool readGaveUp_ = false;  // the module stopped answering: the read was ended
  ReadDetail lastRead_;
  bool cancelled_ = false;
  const char* cancelWord_ = "cancelled";  // why a cancelled operation stopped, in its result
  struct Wait {
    std::function<bool()> done;
    bool endsOnCancel = true;
    QDeadlineTimer deadline;
    std::function<void(bool)> then;
  };
  std::optional<Wait> wait_;
  QTimer deadlineTimer_;  // wakes the wait at its deadline
  // CancelAfterCommandInFlight: the cancel waits for the transaction's end
  // (or this deadline); meanwhile the operation's wait is not looked at.
  bool cancelWhenIdle_ = false;
  QDeadlineTimer cancelDeadline_;
  QTimer cancelTimer_;
  // Any thread: commands ended, counted where the report arises.
  std::atomic<int> commandsEnded_{0};
};
