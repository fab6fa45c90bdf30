// SPDX-License-Identifier: GPL-3.0-or-later
// The memory loops: the read-all loop, the write job and the blind write
// job, one step per tick, between EepromImage and the module, with the
// record of what each byte came to.
#include <algorithm>

#include "common/hex_text.h"
#include "core/module_core.h"
#include "protocol/command_texts.h"
#include "serial/serial_comms.h"

bool ModuleCore::JobRunning() {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  return job_.running;
}

bool ModuleCore::WriteJobRunning(JobResult* progress) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  if (!job_.running || job_.result.kind == JobKind::ReadAll) return false;
  *progress = job_.result;
  return true;
}

void ModuleCore::StopLoops() {
  StopOtherLoops(nullptr);
  EndJob(JobEnd::Stopped);
}

void ModuleCore::StopOtherLoops(Ticker* keep) {
  // The loops share MemAddress, MemCount and RetryTicks: a new start ends
  // the one that ran before.
  for (Ticker* loop : {tickers_.readAll, tickers_.writeJob, tickers_.blindWrite}) {
    if (loop != keep) loop->Stop();
  }
}

void ModuleCore::BeginJob(JobKind kind, int first, int count) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  FinishJob(JobEnd::TakenOver);
  // A read still in flight must not fill a slot that the new job writes.
  if (Transaction.CurrentCmd) Transaction.CurrentCmd->ReplyDest = nullptr;
  const int id = job_.id + 1;
  job_ = Job{};
  job_.id = id;
  job_.running = true;
  job_.result.kind = kind;
  job_.result.first = first;
  job_.result.count = count;
  events_->JobStarted(kind, first, count);
}

void ModuleCore::FinishJob(JobEnd end) {
  if (!job_.running) return;
  job_.running = false;
  job_.result.end = end;
  events_->JobFinished(job_.result);
}

TransactionEndHandler ModuleCore::ByteEnd(int address) {
  return [this, id = job_.id, address](TransactionEnd end) {
    if (!job_.running || job_.id != id) return;  // a loop that has ended already
    JobResult& result = job_.result;
    if (end == TransactionEnd::Confirmed) {
      ++result.confirmed;
      if (result.kind == JobKind::Write) result.writtenAt.push_back(address);
      events_->ByteConfirmed(result.kind, address);
    } else {
      const NotConfirmed why =
          end == TransactionEnd::Mismatch ? NotConfirmed::Mismatch : NotConfirmed::Silence;
      result.failed.emplace_back(address, why);
      events_->ByteNotConfirmed(result.kind, address, why);
    }
    if (job_.lastSent) FinishJob(JobEnd::Completed);
  };
}

void ModuleCore::ByteNotSent(int address, NotConfirmed why) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  job_.result.failed.emplace_back(address, why);
  events_->ByteNotConfirmed(job_.result.kind, address, why);
}

void ModuleCore::StartReadAll(int intervalMs) {
  StopOtherLoops(tickers_.readAll);
  BeginJob(JobKind::ReadAll, 0, kMemorySize);
  events_->ListingCleared();
  MemAddress = 0;
  readEnd_ = kMemorySize;
  listing_ = true;
  RetryTicks = 0;
  tickers_.readAll->SetInterval(intervalMs);
  tickers_.readAll->Start();
}

void ModuleCore::StartRead(int first, int count, int intervalMs) {
  first = std::clamp(first, 0, kMemorySize);
  count = std::clamp(count, 0, kMemorySize - first);
  StopOtherLoops(tickers_.readAll);
  BeginJob(JobKind::ReadAll, first, count);
  MemAddress = first;
  readEnd_ = first + count;
  listing_ = false;
  RetryTicks = 0;
  tickers_.readAll->SetInterval(intervalMs);
  tickers_.readAll->Start();
}

void ModuleCore::ReadNextNow() {
  // Only while the read runs: its step would otherwise act on another
  // loop's address.
  if (tickers_.readAll->IsActive()) ReadAllTick();
}

void ModuleCore::StartWriteJob(int first, int count) {
  StartJob(tickers_.writeJob, JobKind::Write, first, count);
}

void ModuleCore::StartBlindWriteJob(int first, int count) {
  StartJob(tickers_.blindWrite, JobKind::BlindWrite, first, count);
}

void ModuleCore::StartJob(Ticker* loop, JobKind kind, int first, int count) {
  StopOtherLoops(loop);
  BeginJob(kind, first, count);
  MemAddress = first;
  MemCount = count;
  RetryTicks = 0;
  loop->Start();
}

// One step of a loop. While the loop goes on its timer keeps its rhythm;
// a step that ends the loop, or fails, stops the timer, so an error is
// shown once and not on every tick.
template <typename Step>
void ModuleCore::RunStep(Ticker* loop, Step step) {
  bool goOn = false;
  try {
    goOn = step();
  } catch (...) {
    loop->Stop();
    throw;
  }
  if (!goOn) loop->Stop();
}

void ModuleCore::ReadAllTick() {
  RunStep(tickers_.readAll, [this] { return ReadAllStep(); });
}
void ModuleCore::WriteJobTick() {
  RunStep(tickers_.writeJob, [this] { return WriteJobStep(); });
}
void ModuleCore::BlindWriteTick() {
  RunStep(tickers_.blindWrite, [this] { return BlindWriteStep(); });
}

// True when a transaction is still running and this tick must wait; after
// the tenth waiting tick the transaction is ended and `*gaveUp` set.
bool ModuleCore::WaitingForTransaction(bool* gaveUp) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  *gaveUp = false;
  if (!Transaction.CurrentCmd) return false;
  // At least ten, so a shared count cannot skip it; and no sooner than the
  // answer can come on the line (SetAnswerWait).
  if (++RetryTicks < kWaitingTicks || AnswerStillDue()) return true;
  // A byte of the loop itself drew no answer; anything else stood in its way.
  Transaction.CurrentCmd->Reason =
      Transaction.CurrentCmd->OnEnd ? AbandonedBy::Watchdog : AbandonedBy::MemoryLoop;
  Transaction.CurrentCmd.reset();
  *gaveUp = true;
  return false;
}

bool ModuleCore::EndJob(JobEnd end) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  FinishJob(end);
  return false;
}

bool ModuleCore::EndWithLineLost(JobKind kind) {
  events_->LineLost(kind, MemAddress);
  return EndJob(JobEnd::LineLost);
}

bool ModuleCore::EndWithoutLine(JobKind kind) {
  if (PortOpen()) return EndWithLineLost(kind);
  CanSend();  // says that nothing was sent
  return EndJob(JobEnd::NoPort);
}

void ModuleCore::RecordSent(bool last) {
  std::lock_guard<std::mutex> lock(Transaction.Lock);
  ++job_.result.sent;
  job_.lastSent = last;
  // A transmit-only module cannot confirm: what went out is all there is to know.
  if (job_.result.kind == JobKind::BlindWrite) job_.result.writtenAt.push_back(MemAddress);
}

bool ModuleCore::ReadAllStep() {
  bool gaveUp;
  if (WaitingForTransaction(&gaveUp)) return true;  // the slot of an abandoned read keeps its text
  RetryTicks = 0;
  if (MemAddress > readEnd_) return EndJob(JobEnd::Completed);
  if (MemAddress > 0 && listing_) {
    const int a = MemAddress - 1;
    std::string listing;
    if (a % 16 == 0) listing = "\r\n" + AddressName(a) + "\t";
    const std::string slot = Slot(a);
    listing += (slot.empty() ? "--" : slot) + ", ";  // an empty slot never shows as "(null)"
    events_->Listed(listing);
  }
  if (MemAddress >= readEnd_) return EndJob(JobEnd::Completed);
  if (!LineUp()) return EndWithoutLine(JobKind::ReadAll);
  RecordSent(false);
  ArmAnswerWait(commands::MemoryRead(MemAddress), 2);
  Transaction.Begin(commands::MemoryRead(MemAddress), *Port(), 2,
                    &EepromImage[static_cast<size_t>(MemAddress)], ByteEnd(MemAddress));
  ++MemAddress;
  return true;
}

// The write of MemAddress, or false (and said so in the log) when its slot
// holds nothing: an empty slot would put no value on the wire.
bool ModuleCore::SlotToWrite(std::string* command) {
  const std::string slot = Slot(MemAddress);
  if (slot.empty()) {
    Log("SKIPPED:\t" + AddressName(MemAddress) + " holds no value");
    ByteNotSent(MemAddress, NotConfirmed::EmptySlot);
    return false;
  }
  *command = commands::MemoryWrite(MemAddress, slot);
  return true;
}

bool ModuleCore::WriteJobStep() {
  // Once the job has ended nothing here touches another's transaction.
  if (!JobRunning()) return false;
  bool gaveUp;
  if (WaitingForTransaction(&gaveUp)) return true;
  // No echo: the rest is not written. A line that went while the job
  // waited is why nothing came back.
  if (gaveUp) return LineGone() ? EndWithLineLost(JobKind::Write) : EndJob(JobEnd::Silence);
  RetryTicks = 0;
  if (MemAddress < 0 || MemAddress >= kMemorySize) return EndJob(JobEnd::Completed);
  if (!LineUp()) return EndWithoutLine(JobKind::Write);
  const int address = MemAddress;
  const bool last = MemCount == 1;
  std::string command;
  const bool send = SlotToWrite(&command);
  if (send) {
    RecordSent(last);
    ArmAnswerWait(command, 0, writeMinimumMs_);
    Transaction.Begin(command, *Port(), 0, nullptr, ByteEnd(address));
  } else if (last) {
    EndJob(JobEnd::Completed);
  }
  const bool more = --MemCount != 0;
  if (more) ++MemAddress;
  events_->WriteProgress(JobKind::Write, MemCount);
  // After the last byte the loop waits for its answer (ten ticks at most),
  // so that the job's record is complete whether the module answers or not.
  return more || JobRunning();
}

bool ModuleCore::BlindWriteStep() {
  if (tickers_.delayedAck->IsActive()) return true;  // the previous byte's "ACK" is still to come
  RetryTicks = 0;
  if (MemAddress < 0 || MemAddress >= kMemorySize) return EndJob(JobEnd::Completed);
  if (!LineUp()) return EndWithoutLine(JobKind::BlindWrite);
  std::string command;
  if (SlotToWrite(&command)) {
    Port()->WriteText(command);
    Log("SENT:\t\t" + command);
    tickers_.delayedAck->Start();
    RecordSent(false);
  }
  const bool more = --MemCount != 0;
  if (more) ++MemAddress;
  events_->WriteProgress(JobKind::BlindWrite, MemCount);
  return more || EndJob(JobEnd::Completed);
}
