// SPDX-License-Identifier: GPL-3.0-or-later
// ModuleEvents: what the module core reports about its memory loops, for a
// front end to show (the window's progress bars, listing and messages; the
// command line's output).
//
// Threading: the per-byte reports and JobFinished come from the thread that
// ended the byte's transaction (the receive thread for a confirmation or a
// wrong echo, the main thread for a watchdog or a loop step), with the
// transaction lock held and in the order the bytes ended: an implementation
// records or queues, and never calls back into the core. Listed,
// ListingCleared and WriteProgress come from the loop steps on the main
// thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class JobKind {
  ReadAll,     // every address read into the image, listed as it goes
  Write,       // a range of the image written, each byte confirmed by the module
  BlindWrite,  // a range written to a transmit-only module, nothing confirmed
};

// Why a byte of a job was not confirmed by the module.
enum class NotConfirmed {
  Mismatch,   // the echo came back wrong: no "ACK" was sent
  Silence,    // no echo or reply in ten ticks: abandoned
  EmptySlot,  // the image held no text for it: nothing was sent
};

enum class JobEnd {
  Completed,  // every byte of the range was tried
  Silence,    // a write drew no answer in ten ticks: the rest was not sent
  LineLost,   // the port lost its line: the rest was not sent
  NoPort,     // no port was open: nothing was sent (NothingSent says so)
  Stopped,    // the user stopped it (on exit)
  TakenOver,  // another loop was started
};

// How one command ended, for a status display.
enum class CommandEnd {
  Confirmed,        // the echo was right and "ACK" went back (and a reply came, when awaited)
  FastAck,          // the module answered 0x06
  Mismatch,         // the echo was wrong at character mismatchAt
  NoAnswer,         // no echo or reply within the watchdog's ticks
  TakenOverByLoop,  // a memory loop needed the line
  Replaced,         // a newer command replaced it
  Abandoned,        // the port changed or the program ended
  SentWithoutEcho,  // to a transmit-only module, which cannot echo
};

struct CommandReport {
  std::string command;
  CommandEnd end = CommandEnd::Abandoned;
  int mismatchAt = 0;  // 1-based, for Mismatch
};

struct JobResult {
  JobKind kind = JobKind::Write;
  int first = 0;      // first address of the range
  int count = 0;      // bytes in the range
  int sent = 0;       // bytes put on the wire
  int confirmed = 0;  // bytes the module confirmed (always 0 for a blind job)
  std::vector<std::pair<int, NotConfirmed>> failed;  // in the order they ended
  JobEnd end = JobEnd::Completed;
  // Write: the addresses the module confirmed; BlindWrite: those sent. In order.
  std::vector<int> writtenAt;

  // True when every byte of the range was confirmed by the module.
  bool AllConfirmed() const { return kind != JobKind::BlindWrite && confirmed == count; }
};

class ModuleEvents {
 public:
  virtual ~ModuleEvents() = default;

  // Every command's end, a job's bytes included (any thread, lock held).
  virtual void CommandEnded(const CommandReport& /*report*/) {}

  // A job starts (main thread, lock held): `count` bytes from `first`.
  virtual void JobStarted(JobKind /*kind*/, int /*first*/, int /*count*/) {}
  virtual void ByteConfirmed(JobKind /*kind*/, int /*address*/) {}
  virtual void ByteNotConfirmed(JobKind /*kind*/, int /*address*/, NotConfirmed /*why*/) {}
  // The port's line was found gone at `address`; the job ends.
  virtual void LineLost(JobKind /*kind*/, int /*address*/) {}
  virtual void JobFinished(const JobResult& /*result*/) {}
  // A command or job found no open port (none chosen, or its line lost) and
  // sent nothing; said once until a send goes through again. Main thread.
  virtual void NothingSent() {}
  // A transmit-only module's delayed "ACK" is no longer pending (sent, or
  // dropped with the line). Main thread.
  virtual void DelayedAckSent() {}

  virtual void ListingCleared() {}
  virtual void Listed(const std::string& /*text*/) {}
  // A write step sent a byte (or skipped an empty slot); `remaining` bytes are left.
  virtual void WriteProgress(JobKind /*kind*/, int /*remaining*/) {}
};
