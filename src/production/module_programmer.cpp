// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/module_programmer.h"

#include <algorithm>

#include "common/hex_text.h"
#include "core/module_core.h"
#include "core/outcome_words.h"
#include "core/rhythms.h"
#include "protocol/command_texts.h"

namespace {

constexpr int kCommandTimeoutMs = 2000;  // far beyond the watchdog's ten ticks
constexpr int kJobStepTimeoutMs = 5000;  // for one byte of a job; the core's ticks end it sooner

// Why a write stopped; a module that confirmed nothing did not stop
// answering, it never did.
std::string StopWords(JobEnd end, int confirmedSoFar) {
  // Silence after some bytes were confirmed keeps the general wording from Words.
  if (end == JobEnd::Silence && confirmedSoFar == 0) return "the module did not answer";
  return Words(end).result;
}

std::optional<uint8_t> ByteOf(const std::string& text) {
  const int value = HexByteValue(text);
  // A text that is not one hex byte gives no value; ReadEnded files such a slot as a wrong answer
  // with its text.
  if (value < 0) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace

bool ProgramResult::AllGood() const {
  if (!stoppedBecause.empty() || !notConfirmed.empty() || !notSent.empty()) return false;
  for (const CommandResult& command : commands)
    if (!command.Confirmed()) return false;
  // Differences only count when a read-back was made: 10 of 10 confirmed with two differences is
  // good only if verified is false.
  return bytesConfirmed == bytesTotal && (!verified || differences.empty());
}

ModuleProgrammer::ModuleProgrammer(ProgrammerListener* listener)
    : listener_(listener), queue_(std::make_unique<MainThreadQueue>(nullptr)) {
  deadlineTimer_.setSingleShot(true);
  // Both timers only wake Recheck; all decisions are taken there.
  QObject::connect(&deadlineTimer_, &QTimer::timeout, [this] { Recheck(); });
  cancelTimer_.setSingleShot(true);
  QObject::connect(&cancelTimer_, &QTimer::timeout, [this] { Recheck(); });
}

ModuleProgrammer::~ModuleProgrammer() = default;

void ModuleProgrammer::Detach() {
  // A pending wait is dropped with its continuation, which then never runs; the timers stop so
  // Recheck is not woken for it.
  listener_ = nullptr;
  core_ = nullptr;
  wait_.reset();
  cancelWhenIdle_ = false;
  deadlineTimer_.stop();
  cancelTimer_.stop();
}

void ModuleProgrammer::CommandEnded(const CommandReport& report) {
  // commandsEnded_ rises at once, when the report is made, while commandsHandled_ rises only in
  // the posted task; WaitForCommand compares the two to know the report has been taken in.
  ++commandsEnded_;
  queue_->Post([this, report] {
    ++commandsHandled_;
    lastReport_ = report;
    if (listener_) listener_->CommandDone(report);
    Recheck();
  });
}

void ModuleProgrammer::ByteConfirmed(JobKind kind, int address) {
  queue_->Post([this, kind, address] {
    // A confirmed read ends any run of silent reads.
    if (kind == JobKind::ReadAll) silentReadsInARow_ = 0;
    if (listener_) listener_->ByteDone(kind, address, std::nullopt);
    if (listener_) listener_->Progress(stage_, ++stepsDone_, stepsTotal_);
    // In a paced read the next address is asked for as soon as this one ends.
    if (kind == JobKind::ReadAll && readPaced_ && core_) core_->ReadNextNow();
    Recheck();
  });
}

void ModuleProgrammer::ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) {
  queue_->Post([this, kind, address, why] {
    if (listener_) listener_->ByteDone(kind, address, why);
    if (listener_) listener_->Progress(stage_, ++stepsDone_, stepsTotal_);
    if (kind == JobKind::ReadAll && readPaced_ && core_) {
      // Only silence lengthens the run; any other failure resets it.
      silentReadsInARow_ = why == NotConfirmed::Silence ? silentReadsInARow_ + 1 : 0;
      if (silentReadsInARow_ < kSilentReadsToStop) {
        core_->ReadNextNow();
      } else {
        // Each silent address costs the watchdog's ten ticks: a module that
        // has stopped answering is not asked the rest one by one.
        readGaveUp_ = true;
        // readGaveUp_ makes ReadEnded report the job as Silence, or LineLost when the line has
        // gone, rather than what the abandoned job says.
        core_->StopLoops();
        core_->Abandon();
      }
    }
    Recheck();
  });
}

void ModuleProgrammer::JobFinished(const JobResult& result) {
  queue_->Post([this, result] {
    ++jobsHandled_;
    lastJob_ = result;
    Recheck();
  });
}

void ModuleProgrammer::DelayedAckSent() {
  queue_->Post([this] { Recheck(); });
}

void ModuleProgrammer::Cancel() {
  cancelled_ = true;
  if (core_) {
    core_->StopLoops();
    core_->Abandon();
  }
  queue_->Post([this] { Recheck(); });  // after the reports of what the cancel ended
}

void ModuleProgrammer::CancelAfterCommandInFlight(int boundMs) {
  cancelWord_ = "interrupted";
  // Without a core there is no command to wait for, so the cancel is made at once.
  if (!core_) return Cancel();
  core_->HoldLoops();  // no next byte; a command's watchdog still runs
  cancelWhenIdle_ = true;
  // cancelDeadline_ bounds the wait; cancelTimer_ wakes Recheck when it runs out, even if no
  // report arrives.
  cancelDeadline_.setRemainingTime(boundMs);
  cancelTimer_.start(boundMs);
  Recheck();
}

void ModuleProgrammer::WaitThen(std::function<bool()> done, int timeoutMs, bool endsOnCancel,
                                std::function<void(bool)> then) {
  // A new wait replaces any pending one; its then runs at most once, from Recheck.
  wait_ = Wait{std::move(done), endsOnCancel, QDeadlineTimer(timeoutMs), std::move(then)};
  deadlineTimer_.start(timeoutMs);
  Recheck();
}

namespace {

// A timer may fire a little before the deadline it stands for (a coarse
// timer by up to 5 %): while the deadline has not passed, it is set again
// for the rest, so a wait never outlives its deadline unwoken.
void RearmForRest(QTimer& timer, const QDeadlineTimer& deadline) {
  // A running timer is left as it is so it is not pushed back; the rest is at least 1 ms, so a
  // rest of 0 still starts the timer.
  if (!timer.isActive())
    timer.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
}

}  // namespace

void ModuleProgrammer::Recheck() {
  if (cancelWhenIdle_) {
    // The operation stands still meanwhile: no next step starts before the
    // cancel is made.
    if (core_ && core_->Transaction.Busy() && !cancelDeadline_.hasExpired()) {
      RearmForRest(cancelTimer_, cancelDeadline_);
      return;
    }
    cancelWhenIdle_ = false;
    cancelTimer_.stop();
    // Cancel posts another Recheck, and control falls through here so a pending wait is decided in
    // this same call.
    Cancel();
  }
  if (!wait_) return;
  bool held;
  // A cancel ends a wait that ends on cancel before its condition is asked, and a condition met
  // when the deadline has also passed counts as held.
  if (wait_->endsOnCancel && cancelled_)
    held = false;
  else if (wait_->done())
    held = true;
  else if (wait_->deadline.hasExpired())
    held = false;
  else
    return RearmForRest(deadlineTimer_, wait_->deadline);
  // then is moved out, the wait cleared and the timer stopped before it runs, so a WaitThen inside
  // it sets a fresh wait that is not cleared afterwards.
  const std::function<void(bool)> then = std::move(wait_->then);
  wait_.reset();
  deadlineTimer_.stop();
  then(held);  // may wait again
}

void ModuleProgrammer::WaitForCommand(int endedBefore, int timeoutMs, CommandDone done) {
  auto result = std::make_shared<CommandResult>();
  // Busy is asked first: a transaction that is not busy has ended, and
  // its end was counted before it let go of the lock.
  const bool busy = core_->Transaction.Busy();
  // sent false means nothing is in progress and nothing has ended since endedBefore; ApplyFrom
  // reports that as no port being open.
  result->sent = busy || commandsEnded_.load() > endedBefore;
  if (!result->sent) return done(*result);
  // A transmit-only module's "ACK" goes out before anything else.
  auto afterAck = [this, result, done] {
    // The outcome of this wait is ignored: after up to 2000 ms the last report is handed over
    // either way.
    WaitThen([this] { return !core_->DelayedAckPending(); }, kCommandTimeoutMs, false,
             [this, result, done](bool) {
               result->report = lastReport_;
               done(*result);
             });
  };
  // Not busy first: a transaction that has ended counted its report before
  // it let go of the lock, so the count read after it includes that report.
  WaitThen(
      [this] { return !core_->Transaction.Busy() && commandsHandled_ >= commandsEnded_.load(); },
      timeoutMs, true,
      [this, afterAck](bool ended) {
        if (ended) return afterAck();
        // After Abandon the ended report is waited for up to 2000 ms, then handed over as it
        // stands.
        core_->Abandon();  // cancelled, or a direct transaction, which has no watchdog
        WaitThen([this] { return commandsHandled_ >= commandsEnded_.load(); }, kCommandTimeoutMs,
                 false, [afterAck](bool) { afterAck(); });
      });
}

int ModuleProgrammer::CommandTimeoutMs(size_t commandLength) const {
  // Beyond the core's own wait, which a slow line makes longer.
  return std::max(kCommandTimeoutMs, 2 * core_->AnswerWaitMs(commandLength, 0));
}

void ModuleProgrammer::Send(const std::string& command, ModuleType moduleType, CommandDone done) {
  // The count is taken before the command starts, so a command that ends during SendCommand is
  // still seen as sent.
  const int before = commandsEnded_.load();
  core_->SendCommand(command, moduleType);
  WaitForCommand(before, CommandTimeoutMs(command.size()), std::move(done));
}

void ModuleProgrammer::SendDirect(const std::string& command, CommandDone done) {
  const int before = commandsEnded_.load();
  core_->SendDirect(command);
  WaitForCommand(before, CommandTimeoutMs(command.size()), std::move(done));
}

void ModuleProgrammer::RunJob(int bytes, const std::function<void()>& start,
                              std::function<void(JobResult)> done) {
  // jobsHandled_ is read before start so that a job finishing at once is still counted as this
  // one.
  const int before = jobsHandled_;
  start();
  // The whole job may take stepMs × (bytes + 1): 10 bytes at the 5000 ms floor give 55 000 ms.
  const int stepMs = std::max(kJobStepTimeoutMs,
                              2 * core_->AnswerWaitMs(commands::MemoryWrite(0, "00").size(), 2));
  auto finished = [this, before] { return jobsHandled_ > before; };
  // A blind job ends with its last byte sent; that byte's "ACK" is still to go.
  auto afterAck = [this, done] {
    // Cleared once the job is over, so later reports no longer ask the core for the next read.
    readPaced_ = false;
    WaitThen([this] { return !core_->DelayedAckPending(); }, kCommandTimeoutMs, false,
             [this, done](bool) { done(lastJob_); });
  };
  WaitThen(finished, stepMs * (bytes + 1), true, [this, finished, afterAck](bool ended) {
    if (ended) return afterAck();
    // After the loops stop, the job's report is waited for up to 2000 ms before done gets
    // lastJob_.
    core_->StopLoops();  // cancelled: the job ends as stopped
    WaitThen(finished, kCommandTimeoutMs, false, [afterAck](bool) { afterAck(); });
  });
}

void ModuleProgrammer::Read(int first, int count, ReadDone done) {
  // Slots that answer get fresh texts; the rest must not show old ones.
  core_->PutSlots(first, std::vector<std::string>(static_cast<size_t>(count)));
  stage_ = "read";
  stepsDone_ = 0;
  // Progress and the silent-read count start afresh for every read, verification reads included.
  stepsTotal_ = count;
  readPaced_ = true;
  silentReadsInARow_ = 0;
  readGaveUp_ = false;
  RunJob(
      count, [this, first, count] { core_->StartRead(first, count, rhythm::kReadAllMs); },
      [this, first, count, done = std::move(done)](JobResult result) {
        ReadEnded(first, count, std::move(result), done);
      });
}

void ModuleProgrammer::ReadEnded(int first, int count, JobResult result, const ReadDone& done) {
  if (readGaveUp_) result.end = core_->LineGone() ? JobEnd::LineLost : JobEnd::Silence;
  lastRead_ = ReadDetail{};
  if (cancelled_)
    lastRead_.stoppedBecause = cancelWord_;
  else if (result.end != JobEnd::Completed)
    lastRead_.stoppedBecause = Words(result.end).result;
  std::vector<std::optional<uint8_t>> values(static_cast<size_t>(count));
  std::vector<std::optional<NotConfirmed>> failed(static_cast<size_t>(count));
  for (const auto& [address, why] : result.failed)
    failed[static_cast<size_t>(address - first)] = why;
  for (int i = 0; i < count; ++i) {
    const int address = first + i;
    const auto& why = failed[static_cast<size_t>(i)];
    // Addresses past the number sent were never asked; the checks then go mismatch, other failure,
    // and last the slot's text.
    if (i >= result.sent) {
      lastRead_.notRead.push_back(address);
    } else if (why == NotConfirmed::Mismatch) {
      lastRead_.wrongAnswers.emplace_back(address, "");  // it echoed the read wrongly
    } else if (why) {
      lastRead_.unanswered.push_back(address);
    } else {
      const std::string answer = core_->Slot(address);
      values[static_cast<size_t>(i)] = ByteOf(answer);
      // An empty slot means no answer came, since Read cleared it first; a text that is not a hex
      // byte is kept as the wrong answer.
      if (answer.empty())
        lastRead_.unanswered.push_back(address);
      else if (!values[static_cast<size_t>(i)])
        lastRead_.wrongAnswers.emplace_back(address, answer);
    }
  }
  done(result, values);
}

void ModuleProgrammer::ReadBytes(int first, int count, BytesDone done) {
  Read(first, count,
       [first, count, done = std::move(done)](const JobResult& job,
                                              const std::vector<std::optional<uint8_t>>& values) {
         BytesRead read;
         read.job = job;
         for (int i = 0; i < count; ++i) {
           // A read of 4 from 0x51 with index 2 empty gives bytes at 0x51, 0x52 and 0x54, and
           // unanswered {0x53}.
           if (values[static_cast<size_t>(i)])
             read.bytes[first + i] = *values[static_cast<size_t>(i)];
           else
             read.unanswered.push_back(first + i);
         }
         done(read);
       });
}

void ModuleProgrammer::WriteRun(std::shared_ptr<const MemoryBytes> bytes, ModuleType moduleType,
                                bool verify, size_t r, std::shared_ptr<ProgramResult> result,
                                ProgramDone done) {
  // The runs are rebuilt from the same bytes on every call, so r picks the same run each time.
  const std::vector<AddressRun> runs = Runs(*bytes);
  if (r == runs.size()) {
    // Every run went through: read them back, when asked.
    if (verify && moduleType != ModuleType::TransmitOnly) {
      result->verified = true;
      return VerifyRun(bytes, 0, result, std::move(done));
    }
    return done(*result);
  }
  const AddressRun& run = runs[r];
  const int first = run.first;
  const int count = static_cast<int>(run.bytes.size());
  auto ended = [this, bytes, moduleType, verify, r, result, done, first,
                count](const JobResult& job) {
    // For a transmit-only module the bytes sent count as confirmed.
    result->bytesConfirmed += moduleType == ModuleType::TransmitOnly ? job.sent : job.confirmed;
    for (const auto& failed : job.failed) result->notConfirmed.push_back(failed);
    if (!cancelled_ && job.end == JobEnd::Completed)
      return WriteRun(bytes, moduleType, verify, r + 1, result, done);
    // What the stopped job never sent, and every later run.
    const std::vector<AddressRun> all = Runs(*bytes);
    // Skipped empty slots count as passed, so the unsent part starts after them: a run of 8 with 3
    // sent and one empty slot leaves its last 4 addresses unsent.
    const int sentOrSkipped =
        job.sent +
        static_cast<int>(std::count_if(job.failed.begin(), job.failed.end(), [](const auto& f) {
          return f.second == NotConfirmed::EmptySlot;
        }));
    for (int i = sentOrSkipped; i < count; ++i) result->notSent.push_back(first + i);
    for (size_t later = r + 1; later < all.size(); ++later)
      for (size_t i = 0; i < all[later].bytes.size(); ++i)
        result->notSent.push_back(all[later].first + static_cast<int>(i));
    result->stoppedBecause = cancelled_ ? cancelWord_ : StopWords(job.end, result->bytesConfirmed);
    done(*result);
  };
  // A cancel before this run starts goes through the same path as a stopped job, with an empty
  // JobResult.
  if (cancelled_) return ended(JobResult{});
  std::vector<std::string> texts;
  for (uint8_t b : run.bytes) texts.push_back(HexByte(b));
  RunJob(
      count,
      [this, first, count, texts, moduleType] {
        // Slots are filled inside start, which runs after RunJob has noted jobsHandled_.
        core_->PutSlots(first, texts);
        if (moduleType == ModuleType::TransmitOnly)
          core_->StartBlindWriteJob(first, count);
        else
          core_->StartWriteJob(first, count);
      },
      ended);
}

void ModuleProgrammer::VerifyRun(std::shared_ptr<const MemoryBytes> bytes, size_t r,
                                 std::shared_ptr<ProgramResult> result, ProgramDone done) {
  const std::vector<AddressRun> runs = Runs(*bytes);
  if (r == runs.size()) return done(*result);
  const AddressRun& run = runs[r];
  const int first = run.first;
  const std::vector<uint8_t> expected = run.bytes;
  Read(first, static_cast<int>(expected.size()),
       [this, bytes, r, result, done, first, expected](
           const JobResult& job, const std::vector<std::optional<uint8_t>>& values) {
         for (size_t i = 0; i < expected.size(); ++i) {
           const int address = first + static_cast<int>(i);
           // −1 stands for no byte; it never equals an expected value, so such addresses become
           // differences.
           const int read = values[i] ? *values[i] : -1;
           if (listener_) listener_->Verified(address, expected[i], read);
           if (read == expected[i])
             ++result->bytesVerified;
           else
             result->differences.push_back({address, expected[i], read});
         }
         // A failed or cancelled read ends verification; later runs are not read back.
         if (cancelled_ || job.end != JobEnd::Completed) {
           result->stoppedBecause = cancelled_ ? cancelWord_ : Words(job.end).result;
           return done(*result);
         }
         VerifyRun(bytes, r + 1, result, done);
       });
}

void ModuleProgrammer::Write(const MemoryBytes& bytes, ModuleType moduleType, bool verify,
                             ProgramDone done) {
  auto result = std::make_shared<ProgramResult>();
  result->bytesTotal = static_cast<int>(bytes.size());
  result->blind = moduleType == ModuleType::TransmitOnly;
  stage_ = "write";
  stepsDone_ = 0;
  stepsTotal_ = moduleType == ModuleType::TransmitOnly ? 0 : result->bytesTotal;
  WriteRun(std::make_shared<const MemoryBytes>(bytes), moduleType, verify, 0, result,
           std::move(done));
}

void ModuleProgrammer::Apply(const ModuleProfile& profile, ProgramDone done) {
  ApplyFrom(std::make_shared<const ModuleProfile>(profile), 0, std::make_shared<ProgramResult>(),
            std::move(done));
}

void ModuleProgrammer::ApplyFrom(std::shared_ptr<const ModuleProfile> profile, size_t next,
                                 std::shared_ptr<ProgramResult> result, ProgramDone done) {
  auto stopped = [profile, result, done] {
    // None of the profile's memory was written, so every address of it is listed as not sent.
    result->bytesTotal = static_cast<int>(profile->memory.size());
    for (const auto& entry : profile->memory) result->notSent.push_back(entry.first);
    done(*result);
  };
  // A cancel is checked only before each command; once they are all sent, Write and its runs look
  // at cancelled_ themselves.
  if (next < profile->commands.size() && cancelled_) {
    result->stoppedBecause = "cancelled";
    return stopped();
  }
  if (next == profile->commands.size()) {
    // verify is always asked for; Write still skips the read-back for a transmit-only module.
    return Write(profile->memory, profile->moduleType, true,
                 [result, done](const ProgramResult& written) {
                   ProgramResult all = written;
                   // The command results are moved into the write's result so that one
                   // ProgramResult covers both.
                   all.commands = std::move(result->commands);
                   done(all);
                 });
  }
  // Copied, as the handler below keeps it for its message.
  const std::string command = profile->commands[next];
  Send(command, profile->moduleType,
       [this, profile, next, result, done, stopped, command](const CommandResult& sent) {
         result->commands.push_back(sent);
         // An unsent command is reported as no open port, and a sent one that was not confirmed
         // names the command; either stops the profile before its memory.
         if (!sent.sent)
           result->stoppedBecause = "no port is open";
         else if (!sent.Confirmed())
           result->stoppedBecause = "the module did not confirm " + command;
         if (!result->stoppedBecause.empty()) return stopped();
         ApplyFrom(profile, next + 1, result, done);
       });
}
