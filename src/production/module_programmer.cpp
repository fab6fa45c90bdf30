#include "production/module_programmer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

#include "core/module_core.h"
#include "core/outcome_words.h"
#include "core/rhythms.h"
#include "protocol/command_texts.h"

namespace {

constexpr int kCommandTimeoutMs = 2000;  // far beyond the watchdog's ten ticks
constexpr int kJobStepTimeoutMs = 5000;  // for one byte of a job; the core's ticks end it sooner

std::optional<uint8_t> ByteOf(const std::string& text) {
  if (text.size() != 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

bool ProgramResult::AllGood() const {
  if (!stoppedBecause.empty() || !notConfirmed.empty() || !notSent.empty()) return false;
  for (const CommandResult& command : commands)
    if (!command.Confirmed()) return false;
  return bytesConfirmed == bytesTotal && (!verified || differences.empty());
}

ModuleProgrammer::ModuleProgrammer(ProgrammerListener* listener)
    : listener_(listener), queue_(std::make_unique<MainThreadQueue>(nullptr)) {}

ModuleProgrammer::~ModuleProgrammer() = default;

void ModuleProgrammer::CommandEnded(const CommandReport& report) {
  ++commandsEnded_;
  queue_->Post([this, report] {
    ++commandsHandled_;
    lastReport_ = report;
    if (listener_) listener_->CommandDone(report);
  });
}

void ModuleProgrammer::ByteConfirmed(JobKind kind, int address) {
  queue_->Post([this, kind, address] {
    if (kind == JobKind::ReadAll) silentReadsInARow_ = 0;
    if (listener_) listener_->ByteDone(kind, address, true);
    if (listener_) listener_->Progress(stage_, ++stepsDone_, stepsTotal_);
    if (kind == JobKind::ReadAll && readPaced_ && core_) core_->ReadNextNow();
  });
}

void ModuleProgrammer::ByteNotConfirmed(JobKind kind, int address, NotConfirmed why) {
  queue_->Post([this, kind, address, why] {
    if (listener_) listener_->ByteDone(kind, address, false);
    if (listener_) listener_->Progress(stage_, ++stepsDone_, stepsTotal_);
    if (kind != JobKind::ReadAll || !readPaced_ || !core_) return;
    silentReadsInARow_ = why == NotConfirmed::Silence ? silentReadsInARow_ + 1 : 0;
    if (silentReadsInARow_ < kSilentReadsToStop) return core_->ReadNextNow();
    // Each silent address costs the watchdog's ten ticks: a module that has
    // stopped answering is not asked the rest one by one.
    readGaveUp_ = true;
    core_->StopLoops();
    core_->Abandon();
  });
}

void ModuleProgrammer::JobFinished(const JobResult& result) {
  queue_->Post([this, result] {
    ++jobsHandled_;
    lastJob_ = result;
  });
}

void ModuleProgrammer::Cancel() {
  cancelled_ = true;
  if (!core_) return;
  core_->StopLoops();
  core_->Abandon();
}

void ModuleProgrammer::CancelAfterCommandInFlight(int boundMs) {
  if (core_) {
    core_->HoldLoops();  // no next byte; a command's watchdog still runs
    WaitEvenIfCancelled([&] { return !core_->Transaction.Busy(); }, boundMs);
  }
  Cancel();
}

bool ModuleProgrammer::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  return WaitEvenIfCancelled([&] { return cancelled_ || done(); }, timeoutMs) && !cancelled_;
}

bool ModuleProgrammer::WaitEvenIfCancelled(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  QTimer wake;  // so that waiting for events ends at the deadline
  wake.setSingleShot(true);
  wake.start(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // On Windows the wake-up for an event posted from another thread only
    // schedules its delivery, and the next processEvents would deliver it
    // and then wait for more: deliver it now, before looking again.
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

CommandResult ModuleProgrammer::WaitForCommand(int endedBefore, int timeoutMs) {
  CommandResult result;
  // Busy is asked first: a transaction that is not busy has ended, and
  // its end was counted before it let go of the lock.
  const bool busy = core_->Transaction.Busy();
  result.sent = busy || commandsEnded_.load() > endedBefore;
  if (!result.sent) return result;
  // Not busy first: a transaction that has ended counted its report before
  // it let go of the lock, so the count read after it includes that report.
  if (!WaitFor(
          [&] { return !core_->Transaction.Busy() && commandsHandled_ >= commandsEnded_.load(); },
          timeoutMs)) {
    core_->Abandon();  // cancelled, or a direct transaction, which has no watchdog
    WaitEvenIfCancelled([&] { return commandsHandled_ >= commandsEnded_.load(); },
                        kCommandTimeoutMs);
  }
  // A transmit-only module's "ACK" goes out before anything else.
  WaitEvenIfCancelled([&] { return !core_->DelayedAckPending(); }, kCommandTimeoutMs);
  result.report = lastReport_;
  return result;
}

int ModuleProgrammer::CommandTimeoutMs(size_t commandLength) const {
  // Beyond the core's own wait, which a slow line makes longer.
  return std::max(kCommandTimeoutMs, 2 * core_->AnswerWaitMs(commandLength, 0));
}

CommandResult ModuleProgrammer::Send(const std::string& command, ModuleType moduleType) {
  const int before = commandsEnded_.load();
  core_->SendCommand(command, moduleType);
  return WaitForCommand(before, CommandTimeoutMs(command.size()));
}

CommandResult ModuleProgrammer::SendDirect(const std::string& command) {
  const int before = commandsEnded_.load();
  core_->SendDirect(command);
  return WaitForCommand(before, CommandTimeoutMs(command.size()));
}

JobResult ModuleProgrammer::RunJob(int bytes, const std::function<void()>& start) {
  const int before = jobsHandled_;
  start();
  const int stepMs = std::max(kJobStepTimeoutMs,
                              2 * core_->AnswerWaitMs(commands::MemoryWrite(0, "00").size(), 2));
  if (!WaitFor([&] { return jobsHandled_ > before; }, stepMs * (bytes + 1))) {
    core_->StopLoops();  // cancelled: the job ends as stopped
    WaitEvenIfCancelled([&] { return jobsHandled_ > before; }, kCommandTimeoutMs);
  }
  readPaced_ = false;
  // A blind job ends with its last byte sent; that byte's "ACK" is still to go.
  WaitEvenIfCancelled([&] { return !core_->DelayedAckPending(); }, kCommandTimeoutMs);
  return lastJob_;
}

JobResult ModuleProgrammer::Read(int first, int count,
                                 std::vector<std::optional<uint8_t>>* values) {
  // Slots that answer get fresh texts; the rest must not show old ones.
  core_->PutSlots(first, std::vector<std::string>(static_cast<size_t>(count)));
  stage_ = "read";
  stepsDone_ = 0;
  stepsTotal_ = count;
  readPaced_ = true;
  silentReadsInARow_ = 0;
  readGaveUp_ = false;
  JobResult result = RunJob(count, [&] { core_->StartRead(first, count, rhythm::kReadAllMs); });
  if (readGaveUp_) result.end = core_->LineGone() ? JobEnd::LineLost : JobEnd::Silence;
  lastRead_ = ReadDetail{};
  if (cancelled_)
    lastRead_.stoppedBecause = "cancelled";
  else if (result.end != JobEnd::Completed)
    lastRead_.stoppedBecause = Words(result.end).result;
  values->assign(static_cast<size_t>(count), std::nullopt);
  std::vector<std::optional<NotConfirmed>> failed(static_cast<size_t>(count));
  for (const auto& [address, why] : result.failed)
    failed[static_cast<size_t>(address - first)] = why;
  for (int i = 0; i < count; ++i) {
    const int address = first + i;
    const auto& why = failed[static_cast<size_t>(i)];
    if (i >= result.sent) {
      lastRead_.notRead.push_back(address);
    } else if (why == NotConfirmed::Mismatch) {
      lastRead_.wrongAnswers.emplace_back(address, "");  // it echoed the read wrongly
    } else if (why) {
      lastRead_.unanswered.push_back(address);
    } else {
      const std::string answer = core_->Slot(address);
      (*values)[static_cast<size_t>(i)] = ByteOf(answer);
      if (answer.empty())
        lastRead_.unanswered.push_back(address);
      else if (!(*values)[static_cast<size_t>(i)])
        lastRead_.wrongAnswers.emplace_back(address, answer);
    }
  }
  return result;
}

MemoryBytes ModuleProgrammer::ReadBytes(int first, int count, std::vector<int>* unanswered,
                                        JobResult* job) {
  std::vector<std::optional<uint8_t>> values;
  *job = Read(first, count, &values);
  MemoryBytes bytes;
  unanswered->clear();
  for (int i = 0; i < count; ++i) {
    if (values[static_cast<size_t>(i)])
      bytes[first + i] = *values[static_cast<size_t>(i)];
    else
      unanswered->push_back(first + i);
  }
  return bytes;
}

void ModuleProgrammer::WriteRuns(const MemoryBytes& bytes, ModuleType moduleType,
                                 ProgramResult* result) {
  const std::vector<AddressRun> runs = Runs(bytes);
  result->bytesTotal = static_cast<int>(bytes.size());
  result->blind = moduleType == ModuleType::TransmitOnly;
  stage_ = "write";
  stepsDone_ = 0;
  stepsTotal_ = moduleType == ModuleType::TransmitOnly ? 0 : result->bytesTotal;
  for (size_t r = 0; r < runs.size(); ++r) {
    const AddressRun& run = runs[r];
    const int count = static_cast<int>(run.bytes.size());
    std::vector<std::string> texts;
    for (uint8_t b : run.bytes) texts.push_back(HexByte(b));
    JobResult job;
    if (!cancelled_) {
      job = RunJob(count, [&] {
        core_->PutSlots(run.first, texts);
        if (moduleType == ModuleType::TransmitOnly)
          core_->StartBlindWriteJob(run.first, count);
        else
          core_->StartWriteJob(run.first, count);
      });
    }
    result->bytesConfirmed += moduleType == ModuleType::TransmitOnly ? job.sent : job.confirmed;
    for (const auto& failed : job.failed) result->notConfirmed.push_back(failed);
    if (cancelled_ || job.end != JobEnd::Completed) {
      // What the stopped job never sent, and every later run.
      const int done = job.sent + static_cast<int>(std::count_if(
                                      job.failed.begin(), job.failed.end(), [](const auto& f) {
                                        return f.second == NotConfirmed::EmptySlot;
                                      }));
      for (int i = done; i < count; ++i) result->notSent.push_back(run.first + i);
      for (size_t later = r + 1; later < runs.size(); ++later)
        for (size_t i = 0; i < runs[later].bytes.size(); ++i)
          result->notSent.push_back(runs[later].first + static_cast<int>(i));
      result->stoppedBecause = cancelled_ ? "cancelled" : Words(job.end).result;
      return;
    }
  }
}

void ModuleProgrammer::VerifyRuns(const MemoryBytes& bytes, ProgramResult* result) {
  result->verified = true;
  for (const AddressRun& run : Runs(bytes)) {
    std::vector<std::optional<uint8_t>> values;
    const JobResult job = Read(run.first, static_cast<int>(run.bytes.size()), &values);
    for (size_t i = 0; i < run.bytes.size(); ++i) {
      const int address = run.first + static_cast<int>(i);
      const int read = values[i] ? *values[i] : -1;
      if (listener_) listener_->Verified(address, run.bytes[i], read);
      if (read == run.bytes[i])
        ++result->bytesVerified;
      else
        result->differences.push_back({address, run.bytes[i], read});
    }
    if (cancelled_ || job.end != JobEnd::Completed) {
      result->stoppedBecause = cancelled_ ? "cancelled" : Words(job.end).result;
      return;
    }
  }
}

ProgramResult ModuleProgrammer::Write(const MemoryBytes& bytes, ModuleType moduleType,
                                      bool verify) {
  ProgramResult result;
  WriteRuns(bytes, moduleType, &result);
  if (verify && result.stoppedBecause.empty() && moduleType != ModuleType::TransmitOnly)
    VerifyRuns(bytes, &result);
  return result;
}

ProgramResult ModuleProgrammer::Apply(const ModuleProfile& profile) {
  ProgramResult result;
  for (const std::string& command : profile.commands) {
    if (cancelled_) {
      result.stoppedBecause = "cancelled";
      break;
    }
    result.commands.push_back(Send(command, profile.moduleType));
    const CommandResult& sent = result.commands.back();
    if (!sent.sent)
      result.stoppedBecause = "no port is open";
    else if (!sent.Confirmed())
      result.stoppedBecause = "the module did not confirm " + command;
    if (!result.stoppedBecause.empty()) break;
  }
  if (!result.stoppedBecause.empty()) {
    result.bytesTotal = static_cast<int>(profile.memory.size());
    for (const auto& entry : profile.memory) result.notSent.push_back(entry.first);
    return result;
  }
  ProgramResult written = Write(profile.memory, profile.moduleType, true);
  written.commands = std::move(result.commands);
  return written;
}
