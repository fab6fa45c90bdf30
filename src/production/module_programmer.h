// ModuleProgrammer: whole operations on one module over a ModuleCore (send a
// command and wait for its end, write bytes, read them back, apply a
// profile), for the command line and the window alike, so that both send
// the same bytes for the same operation.
//
// It sees the core's reports as its ModuleEvents (the command line builds
// the core with it; the window hands its reports on) and copies each to the
// main thread, where all its state lives. An operation runs the main
// thread's event loop until its end, so the front end's timers keep driving
// the core; Cancel (from a button, say) ends it early.
//
// Reads are paced by completion: the next address is asked as soon as the
// last one ended. Writes keep the core's write rhythm.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/main_thread_queue.h"
#include "core/module_events.h"
#include "profile/module_profile.h"

class ModuleCore;

// What the programmer tells as it goes (main thread).
class ProgrammerListener {
 public:
  virtual ~ProgrammerListener() = default;
  virtual void CommandDone(const CommandReport& /*report*/) {}
  virtual void ByteDone(JobKind /*kind*/, int /*address*/, bool /*confirmed*/) {}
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

class ModuleProgrammer final : public ModuleEvents {
 public:
  // Built on the main thread; the listener, if any, outlives it.
  explicit ModuleProgrammer(ProgrammerListener* listener = nullptr);
  ~ModuleProgrammer() override;
  void Attach(ModuleCore& core) { core_ = &core; }

  // One command the way the module type needs (as SendCommand); waits for
  // its end, and for a transmit-only module's "ACK".
  CommandResult Send(const std::string& command, ModuleType moduleType);
  // A transaction with echo check whatever the module type ("Calibrate").
  CommandResult SendDirect(const std::string& command);

  // Reads `count` addresses from `first`: values[i] is empty where the
  // module gave no two-digit answer. A module that leaves kSilentReadsToStop
  // addresses in a row unanswered has stopped answering: the read ends there.
  JobResult Read(int first, int count, std::vector<std::optional<uint8_t>>* values);
  // The same as the bytes that answered; *unanswered lists the other addresses.
  MemoryBytes ReadBytes(int first, int count, std::vector<int>* unanswered, JobResult* job);
  // Why the addresses of the last read that gave no byte gave none.
  const ReadDetail& LastRead() const { return lastRead_; }
  static constexpr int kSilentReadsToStop = 3;
  // Writes the bytes (an echoing module confirms each; a transmit-only one
  // gets the blind write) and, with `verify`, reads every one back.
  ProgramResult Write(const MemoryBytes& bytes, ModuleType moduleType, bool verify);
  // Sends the profile's commands in order, writes its bytes, reads them back.
  // Stops at the first command not confirmed.
  ProgramResult Apply(const ModuleProfile& profile);

  // Ends the running operation: what was not done is reported as such.
  void Cancel();
  // The same, but first lets the command in flight end (its echo, "ACK"
  // and reply; `boundMs` at most), so that the module is not left half-way
  // through a command and the byte counts as what it came to. Meant for an
  // interrupt that arrives while an operation waits (it runs the event loop).
  void CancelAfterCommandInFlight(int boundMs);
  bool Cancelled() const { return cancelled_; }

  // ModuleEvents: any thread, the core's lock held; copied to the main thread.
  void CommandEnded(const CommandReport& report) override;
  void ByteConfirmed(JobKind kind, int address) override;
  void ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) override;
  void JobFinished(const JobResult& result) override;

 private:
  // Runs the event loop until `done` holds, the operation is cancelled or
  // `timeoutMs` pass; returns whether `done` held.
  bool WaitFor(const std::function<bool()>& done, int timeoutMs);
  // The same, cancelled or not: for the reports of what a cancel ended.
  bool WaitEvenIfCancelled(const std::function<bool()>& done, int timeoutMs);
  // Starts a job of `bytes` bytes and waits for its end.
  JobResult RunJob(int bytes, const std::function<void()>& start);
  CommandResult WaitForCommand(int endedBefore, int timeoutMs);
  int CommandTimeoutMs(size_t commandLength) const;
  void WriteRuns(const MemoryBytes& bytes, ModuleType moduleType, ProgramResult* result);
  void VerifyRuns(const MemoryBytes& bytes, ProgramResult* result);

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
  // Any thread: commands ended, counted where the report arises.
  std::atomic<int> commandsEnded_{0};
};
