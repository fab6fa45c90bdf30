// SPDX-License-Identifier: GPL-3.0-or-later
#include "production/blocking_programmer.h"

#include <QEventLoop>

namespace {

// Starts an operation with a handler that keeps its result, and runs an
// event loop until the handler has run (at once, when nothing was waited for).
template <typename Result, typename Start>
Result RunToEnd(Start start) {
  Result result{};
  bool ended = false;
  QEventLoop loop;
  // The handler writes to this frame's locals; the frame lives until exec has returned, which the
  // quit in the handler brings about.
  start([&](const Result& outcome) {
    result = outcome;
    ended = true;
    loop.quit();
  });
  // A handler run during start has already called quit, and a quit made before exec does not end a
  // loop started afterwards, so exec is skipped.
  if (!ended) loop.exec();
  return result;
}

}  // namespace

CommandResult BlockingProgrammer::Send(const std::string& command, ModuleType moduleType) {
  return RunToEnd<CommandResult>(
      [&](auto done) { programmer_.Send(command, moduleType, std::move(done)); });
}

CommandResult BlockingProgrammer::SendDirect(const std::string& command) {
  return RunToEnd<CommandResult>(
      [&](auto done) { programmer_.SendDirect(command, std::move(done)); });
}

JobResult BlockingProgrammer::Read(int first, int count,
                                   std::vector<std::optional<uint8_t>>* values) {
  struct Outcome {
    JobResult job;
    std::vector<std::optional<uint8_t>> values;
  };
  // Read's handler takes two values; packing them into one Outcome lets the one-argument RunToEnd
  // keep both.
  Outcome outcome = RunToEnd<Outcome>([&](auto done) {
    programmer_.Read(first, count,
                     [done](const JobResult& job, const std::vector<std::optional<uint8_t>>& read) {
                       done(Outcome{job, read});
                     });
  });
  *values = std::move(outcome.values);
  return outcome.job;
}

MemoryBytes BlockingProgrammer::ReadBytes(int first, int count, std::vector<int>* unanswered,
                                          JobResult* job) {
  // unanswered and job must not be null; they are written only after the read has ended.
  const BytesRead read =
      RunToEnd<BytesRead>([&](auto done) { programmer_.ReadBytes(first, count, std::move(done)); });
  *unanswered = read.unanswered;
  *job = read.job;
  return read.bytes;
}

ProgramResult BlockingProgrammer::Write(const MemoryBytes& bytes, ModuleType moduleType,
                                        bool verify) {
  return RunToEnd<ProgramResult>(
      [&](auto done) { programmer_.Write(bytes, moduleType, verify, std::move(done)); });
}

ProgramResult BlockingProgrammer::Apply(const ModuleProfile& profile) {
  // profile is referenced only during this call; ModuleProgrammer::Apply copies it into a shared
  // pointer at once.
  return RunToEnd<ProgramResult>([&](auto done) { programmer_.Apply(profile, std::move(done)); });
}
