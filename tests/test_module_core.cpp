// SPDX-License-Identifier: GPL-3.0-or-later
// The module core without a window: its memory loops stepped tick by tick
// by the test (manual tickers), against the virtual module or a pty that
// answers exactly when the test says so, with every report recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/job_outcome.h"
#include "core/module_core.h"
#include "protocol/command_texts.h"
#include "pty.h"
#include "scripted_boxes.h"
#include "serial/serial_comms.h"
#include "virtual_module.h"

namespace {

using namespace std::chrono_literals;

// Two uppercase hex digits with a leading zero, e.g. 0x1D gives "1D"; the eight-character buffer
// leaves room for wider values.
std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The text each reason has in the recorded report lines; a value outside the listed enumerators
// gives "?".
const char* Why(NotConfirmed why) {
  switch (why) {
    case NotConfirmed::Mismatch:
      return "mismatch";
    case NotConfirmed::Silence:
      return "silence";
    case NotConfirmed::EmptySlot:
      return "empty slot";
      return "line lost";
  }
  return "?";
}

// The text each way a job can end has in the "finished" line; a value outside the listed
// enumerators gives "?".
const char* End(JobEnd end) {
  switch (end) {
    case JobEnd::Completed:
      return "completed";
    case JobEnd::Silence:
      return "silence";
    case JobEnd::LineLost:
      return "line lost";
    case JobEnd::TakenOver:
      return "taken over";
    case JobEnd::NoPort:
      return "no port";
    case JobEnd::Stopped:
      return "stopped";
  }
  return "?";
}

// Every report as one line of text, in the order it came, from any thread.
class RecordingReports final : public ModuleEvents {
 public:
  // Each byte report becomes one line with the address as two hex digits, e.g. "not confirmed 59
  // empty slot".
  void ByteConfirmed(JobKind, int address) override { Add("confirmed " + Hex2(address)); }
  void ByteNotConfirmed(JobKind, int address, NotConfirmed why) override {
    Add("not confirmed " + Hex2(address) + " " + Why(why));
  }
  void LineLost(JobKind, int address) override { Add("line lost at " + Hex2(address)); }
  // The finished line gives bytes sent, bytes confirmed and the job's count, e.g. "sent 2,
  // confirmed 2 of 3" when one slot of three was empty.
  void JobFinished(const JobResult& r) override {
    Add("finished " + std::string(End(r.end)) + ": sent " + std::to_string(r.sent) +
        ", confirmed " + std::to_string(r.confirmed) + " of " + std::to_string(r.count));
  }
  // Listing text is appended as it arrives, not split into lines, so tests compare the whole
  // concatenation.
  void Listed(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listing_ += text;
  }
  // Each progress report's remaining count, in order; a write job of n bytes is expected to give
  // n-1 down to 0.
  void WriteProgress(JobKind, int remaining) override {
    std::lock_guard<std::mutex> lock(mutex_);
    remaining_.push_back(remaining);
  }

  // The accessors return copies taken under the lock, so a test reads a consistent snapshot while
  // reports may still be arriving.
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::string Listing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listing_;
  }
  std::vector<int> Remaining() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return remaining_;
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string listing_;
  std::vector<int> remaining_;
};

// Waits, bounded, until the transaction in flight has ended.
bool WaitUntilIdle(ModuleCore& core) {
  // A five-second bound; returning false on timeout lets callers ASSERT instead of hanging.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (core.Transaction.Busy()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(200us);  // bounded poll of a condition
  }
  return true;
}

// gLog points at the running fixture's log only between SetUp and TearDown, so lines logged
// outside that window are dropped; the mutex orders the pointer swap against writes from other
// threads.
std::mutex gLogMutex;
std::vector<std::string>* gLog = nullptr;
void RecordLine(const char* data, int length) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (gLog) gLog->emplace_back(data, static_cast<size_t>(length));
}

// Bytes that reach the port's own hook (outside any transaction).
std::mutex gPortMutex;
std::condition_variable gPortChanged;
std::string gPortBytes;
// Appends under the lock and wakes every waiter, so WaitForPortBytes rechecks after each chunk.
void RecordPortBytes(const char* data, int count) {
  std::lock_guard<std::mutex> lock(gPortMutex);
  gPortBytes.append(data, static_cast<size_t>(count));
  gPortChanged.notify_all();
}
bool WaitForPortBytes(const std::string& bytes) {
  std::unique_lock<std::mutex> lock(gPortMutex);
  // Waits up to five seconds for the collected bytes to equal the text exactly; extra bytes and
  // missing bytes both end in false.
  return gPortChanged.wait_for(lock, 5s, [&] { return gPortBytes == bytes; });
}

class ModuleCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs the log hook and points the global Transactions at this core's transaction before
    // any step of the test can log.
    core_.Transaction.LogLine = &RecordLine;
    Transactions = &core_.Transaction;
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog = &log_;
    std::lock_guard<std::mutex> portLock(gPortMutex);
    gPortBytes.clear();
  }
  void TearDown() override {
    // The order matters: the core gives up its work first, then the port goes, and only after that
    // are Transactions and the log pointer cleared.
    core_.Abandon();
    port_.reset();  // its receive thread may call the hook until here
    Transactions = nullptr;
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog = nullptr;
  }
  // Replaces any earlier port; the core sees the new one through the lambda below, which reads
  // port_ on every call.
  void Open(const std::string& path) { port_ = std::make_unique<SerialComms>(path); }

  bool Idle() { return WaitUntilIdle(core_); }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return log_;
  }

  ScriptedBoxes boxes_;  // a line that goes away says so once
  ManualTicker watchdog_, delayedAck_, readAll_, writeJob_, blindWrite_;
  RecordingReports reports_;
  std::unique_ptr<SerialComms> port_;
  std::vector<std::string> log_;
  // Declared last, so it is built after the tickers, reports and port it refers to and destroyed
  // before them.
  ModuleCore core_{{&watchdog_, &delayedAck_, &readAll_, &writeJob_, &blindWrite_},
                   reports_,
                   [this] { return port_.get(); }};
};

TEST_F(ModuleCoreTest, WriteJobReportsEveryByteAndItsEnd) {
  struct Case {
    const char* name;
    ModuleOptions module;
    std::vector<std::string> slots;  // from 0x58
    std::vector<std::string> wire;   // commands the module took
    std::vector<std::string> reports;
  };
  ModuleOptions fast;
  fast.fastAck = true;
  // Each command is "QX_CMD#L4" followed by the address and value in hex, e.g. 0x5A with "03" goes
  // as QX_CMD#L45A03; an empty slot is never sent but still counts toward the job's count.
  const Case cases[] = {
      {"every byte echoed",
       {},
       {"01", "02", "03"},
       {"QX_CMD#L45801", "QX_CMD#L45902", "QX_CMD#L45A03"},
       {"confirmed 58", "confirmed 59", "confirmed 5A",
        "finished completed: sent 3, confirmed 3 of 3"}},
      {"fast acknowledgement",
       fast,
       {"01", "02"},
       {"QX_CMD#L45801", "QX_CMD#L45902"},
       {"confirmed 58", "confirmed 59", "finished completed: sent 2, confirmed 2 of 2"}},
      {"empty slot in the middle",
       {},
       {"01", "", "03"},
       {"QX_CMD#L45801", "QX_CMD#L45A03"},
       {"confirmed 58", "not confirmed 59 empty slot", "confirmed 5A",
        "finished completed: sent 2, confirmed 2 of 3"}},
      {"empty last slot",
       {},
       {"01", ""},
       {"QX_CMD#L45801"},
       {"confirmed 58", "not confirmed 59 empty slot",
        "finished completed: sent 1, confirmed 1 of 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualModule module(c.module);
    Open(module.PortPath());
    RecordingReports reports;
    // A fresh core and a fresh recorder per case, sharing the fixture's tickers; Transactions
    // points at this core and is set back to the fixture's core at the end, so TearDown still
    // works.
    ModuleCore core({&watchdog_, &delayedAck_, &readAll_, &writeJob_, &blindWrite_}, reports,
                    [this] { return port_.get(); });
    core.Transaction.LogLine = &RecordLine;
    Transactions = &core.Transaction;
    const int count = static_cast<int>(c.slots.size());
    core.PutSlots(0x58, c.slots);
    core.StartWriteJob(0x58, count);
    // Steps until the job clears its ticker, bounded at 1000 ticks, and waits after each tick for
    // the transaction to end.
    for (int i = 0; i < 1000 && writeJob_.active; ++i) {
      core.WriteJobTick();
      ASSERT_TRUE(WaitUntilIdle(core));
    }
    EXPECT_FALSE(writeJob_.active);
    EXPECT_EQ(reports.Lines(), c.reports);
    EXPECT_TRUE(module.WaitForCommands(c.wire.size()));
    EXPECT_EQ(module.Commands(), c.wire);
    std::vector<int> remaining;
    // Expected progress is count-1 down to 0, e.g. 2, 1, 0 for three slots, with empty slots
    // included.
    for (int r = count - 1; r >= 0; --r) remaining.push_back(r);
    EXPECT_EQ(reports.Remaining(), remaining);  // one progress step per byte of the range
    core.Abandon();
    port_.reset();
    Transactions = &core_.Transaction;
  }
}

TEST_F(ModuleCoreTest, WrongEchoLeavesThatByteUnconfirmedAndTheJobGoesOn) {
  // The module garbles the fifth character of the second echo only; every other echo comes back
  // correct.
  ModuleOptions wrongSecond;
  wrongSecond.wrongCharAt = 5;
  wrongSecond.faultOnly = 2;
  VirtualModule module(wrongSecond);
  Open(module.PortPath());
  port_->SetReceiveHook(&RecordPortBytes);
  core_.PutSlots(0x58, {"01", "02", "03"});
  core_.StartWriteJob(0x58, 3);
  core_.WriteJobTick();
  ASSERT_TRUE(Idle());
  core_.WriteJobTick();  // its echo goes wrong at the fifth character
  ASSERT_TRUE(Idle());
  // The rest of that echo goes to the port's own hook, as the job's next
  // tick, one interval later, would find it.
  ASSERT_TRUE(WaitForPortBytes("D#L45902"));
  // This tick sends the third byte; the one after it finds the range done and ends the job.
  core_.WriteJobTick();
  ASSERT_TRUE(Idle());
  core_.WriteJobTick();
  EXPECT_FALSE(writeJob_.active);
  EXPECT_EQ(reports_.Lines(),
            (std::vector<std::string>{"confirmed 58", "not confirmed 59 mismatch", "confirmed 5A",
                                      "finished completed: sent 3, confirmed 2 of 3"}));
  ASSERT_TRUE(module.WaitForCommands(2));
  EXPECT_EQ(module.Commands(), (std::vector<std::string>{"QX_CMD#L45801", "QX_CMD#L45A03"}));
  // The log keeps the echo as received, up to its wrong fifth character.
  EXPECT_EQ(Log()[4], "RECEIVED:\tQX_C?");
}

TEST_F(ModuleCoreTest, SilentByteIsWaitedForTenTicksThenTheJobEnds) {
  ModuleOptions silent;
  silent.echo = false;
  VirtualModule module(silent);
  Open(module.PortPath());
  // Address 29 is 0x1D, so the command on the wire reads QX_CMD#L41D12.
  core_.PutSlots(29, {"12", "34"});
  core_.StartWriteJob(29, 2);
  core_.WriteJobTick();  // sends the first byte; nothing will answer it
  ASSERT_TRUE(module.WaitUntil(
      [](const std::string& r, const std::string&) { return r == "QX_CMD#L41D12"; }));
  // Ticks 1 to kWaitingTicks-1 keep both the job and its transaction waiting.
  for (int tick = 1; tick < ModuleCore::kWaitingTicks; ++tick) {
    core_.WriteJobTick();
    ASSERT_TRUE(writeJob_.active) << "tick " << tick;
    ASSERT_TRUE(core_.Transaction.Busy());
  }
  core_.WriteJobTick();  // the tenth waiting tick
  EXPECT_FALSE(writeJob_.active);
  EXPECT_FALSE(core_.Transaction.Busy());
  EXPECT_EQ(reports_.Lines(),
            (std::vector<std::string>{"not confirmed 1D silence",
                                      "finished silence: sent 1, confirmed 0 of 2"}));
  EXPECT_EQ(module.Received(), "QX_CMD#L41D12");  // the second byte never left
  EXPECT_EQ(Log(), std::vector<std::string>{"SENT:\t\tQX_CMD#L41D12"});
}

TEST_F(ModuleCoreTest, LostLineEndsTheJobAtTheNextStep) {
  VirtualModule module;
  Open(module.PortPath());
  core_.PutSlots(0x10, {"01", "02", "03"});
  core_.StartWriteJob(0x10, 3);
  core_.WriteJobTick();
  ASSERT_TRUE(Idle());
  module.HangUp();
  // Polls for up to about five seconds until the port notices the hang-up, so the next tick can
  // see it.
  for (int i = 0; i < 5000 && !port_->LineLost(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(port_->LineLost());
  // This tick finds the line lost, reports the next address 0x11 and ends with one byte sent.
  core_.WriteJobTick();
  EXPECT_FALSE(writeJob_.active);
  EXPECT_EQ(reports_.Lines(),
            (std::vector<std::string>{"confirmed 10", "line lost at 11",
                                      "finished line lost: sent 1, confirmed 1 of 3"}));
}

TEST_F(ModuleCoreTest, ReadAllListsEveryAddressAndReportsEachRead) {
  VirtualModule module;
  // Each address holds its own number XOR 0x5A, so no byte equals its address and a misplaced byte
  // shows.
  for (int a = 0; a < 256; ++a) module.SetMemory(a, static_cast<uint8_t>(a ^ 0x5A));
  Open(module.PortPath());
  core_.StartReadAll(10);
  EXPECT_EQ(readAll_.interval, 10);
  for (int i = 0; i < 1000 && readAll_.active; ++i) {
    core_.ReadAllTick();
    ASSERT_TRUE(Idle());
  }
  EXPECT_FALSE(readAll_.active);
  std::string listing;
  for (int a = 0; a < 256; ++a) {
    // Expected listing: every sixteen bytes open with CRLF, the row's address and a tab, then each
    // byte follows as two hex digits and ", ".
    if (a % 16 == 0) listing += "\r\n0x" + Hex2(a) + "\t";
    listing += Hex2(a ^ 0x5A) + ", ";
    EXPECT_EQ(core_.Slot(a), Hex2(a ^ 0x5A));
  }
  EXPECT_EQ(reports_.Listing(), listing);
  const auto lines = reports_.Lines();
  // 256 confirmations plus the one finished line.
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines.back(), "finished completed: sent 256, confirmed 256 of 256");
}

// A write job that takes over from a read-all whose read is still waiting
// for its reply: the late reply must not replace the byte to be written.
TEST_F(ModuleCoreTest, LateReplyOfAnEndedReadDoesNotChangeTheJobsBytes) {
  // A pty lets the test answer each command by hand and choose when a reply arrives.
  Pty pty;
  Open(pty.SlavePath());
  core_.StartReadAll(10);
  core_.ReadAllTick();  // reads address 0x00
  ASSERT_EQ(pty.Read(1000), "QX_CMD#L400?");
  pty.Write("QX_CMD#L400?");  // the echo: the program confirms and awaits the reply
  ASSERT_EQ(pty.Read(1000), "ACK");

  core_.PutSlots(0x00, {"43"});
  // Starting the write job ends the read-all, which reports "taken over" with one of 256 sent and
  // none confirmed.
  core_.StartWriteJob(0x00, 1);
  EXPECT_FALSE(readAll_.active);
  pty.Write("13");  // the read's reply comes late
  ASSERT_TRUE(Idle());
  // The reply "13" to the ended read must leave the slot holding 43.
  EXPECT_EQ(core_.Slot(0x00), "43");

  core_.WriteJobTick();
  EXPECT_EQ(pty.Read(1000), "QX_CMD#L40043");
  pty.Write("QX_CMD#L40043");
  EXPECT_EQ(pty.Read(1000), "ACK");
  ASSERT_TRUE(Idle());
  core_.WriteJobTick();
  EXPECT_FALSE(writeJob_.active);
  EXPECT_EQ(reports_.Lines(), (std::vector<std::string>{
                                  "finished taken over: sent 1, confirmed 0 of 256", "confirmed 00",
                                  "finished completed: sent 1, confirmed 1 of 1"}));
}

TEST_F(ModuleCoreTest, BlindWriteSendsEachByteThenItsAckAndConfirmsNothing) {
  ModuleOptions transmitOnly;
  // A transmit-only module: the core writes blind, sends "ACK" after each byte through the
  // delayed-ack ticker and confirms nothing.
  transmitOnly.type = ModuleOptions::Type::TS;
  VirtualModule module(transmitOnly);
  Open(module.PortPath());
  core_.PutSlots(0xD0, {"40", "50"});
  core_.StartBlindWriteJob(0xD0, 2);
  core_.BlindWriteTick();
  EXPECT_TRUE(delayedAck_.active);
  core_.BlindWriteTick();  // waits: the first byte's "ACK" is still to come
  // Sends the first byte's ACK, which lets the next BlindWriteTick send the second byte.
  core_.DelayedAckTick();
  core_.BlindWriteTick();
  // The second ACK; with no bytes left, the job has already ended.
  core_.DelayedAckTick();
  EXPECT_FALSE(blindWrite_.active);
  ASSERT_TRUE(module.WaitForCommands(2));
  // The module sees each command directly followed by its ACK.
  EXPECT_EQ(module.Received(), "QX_CMD#L4D040ACKQX_CMD#L4D150ACK");
  EXPECT_EQ(reports_.Lines(),
            std::vector<std::string>{"finished completed: sent 2, confirmed 0 of 2"});
  EXPECT_EQ(Log(), (std::vector<std::string>{"SENT:\t\tQX_CMD#L4D040", "SENT:\t\tACK",
                                             "SENT:\t\tQX_CMD#L4D150", "SENT:\t\tACK"}));
}

}  // namespace

namespace {

TEST(JobOutcome, SaysHowManyBytesTheModuleConfirmedAndWhichNot) {
  using F = std::vector<std::pair<int, NotConfirmed>>;
  struct Case {
    const char* name;
    JobResult result;
    std::string text;
  };
  // Six entries, all mismatches; the text names five of them and adds "and 1 more".
  const F sixSilent = {{1, NotConfirmed::Mismatch}, {2, NotConfirmed::Mismatch},
                       {3, NotConfirmed::Mismatch}, {4, NotConfirmed::Mismatch},
                       {5, NotConfirmed::Mismatch}, {6, NotConfirmed::Mismatch}};
  // JobResult fields as filled here: kind, start address, count, sent, confirmed, the
  // not-confirmed list and how it ended; the first four cases give empty text, the read-all even
  // with 250 of 256 confirmed.
  const Case cases[] = {
      {"all confirmed", {JobKind::Write, 0x58, 120, 120, 120, {}, JobEnd::Completed, {}}, ""},
      {"blind", {JobKind::BlindWrite, 0xD0, 10, 10, 0, {}, JobEnd::Completed, {}}, ""},
      {"read-all", {JobKind::ReadAll, 0, 256, 256, 250, {}, JobEnd::Completed, {}}, ""},
      {"replaced", {JobKind::Write, 0x58, 120, 3, 3, {}, JobEnd::TakenOver, {}}, ""},
      {"two wrong echoes",
       {JobKind::Write,
        0x58,
        120,
        120,
        118,
        F{{0x59, NotConfirmed::Mismatch}, {0x60, NotConfirmed::Mismatch}},
        JobEnd::Completed,
        {}},
       "118 of 120 bytes confirmed by the module.\n\nNot confirmed: 0x59 (echo mismatch), 0x60 "
       "(echo mismatch)."},
      {"silent second byte",
       {JobKind::Write, 0x58, 120, 2, 1, F{{0x59, NotConfirmed::Silence}}, JobEnd::Silence, {}},
       "1 of 120 bytes confirmed by the module.\n\nNot confirmed: 0x59 (no answer).\n\nNot sent: "
       "0x5A to 0xCF (the job stopped)."},
      {"empty slot and a lost line before the last byte",
       {JobKind::Write, 0x1D, 3, 1, 1, F{{0x1E, NotConfirmed::EmptySlot}}, JobEnd::LineLost, {}},
       "1 of 3 bytes confirmed by the module.\n\nNot confirmed: 0x1E (no value to write).\n\nNot "
       "sent: 0x1F (the line was lost)."},
      {"more than five",
       {JobKind::Write, 0, 8, 8, 2, sixSilent, JobEnd::Completed, {}},
       "2 of 8 bytes confirmed by the module.\n\nNot confirmed: 0x01 (echo mismatch), 0x02 (echo "
       "mismatch), 0x03 (echo mismatch), 0x04 (echo mismatch), 0x05 (echo mismatch) and 1 more."},
  };
  // In the silent case, 120 bytes from 0x58 end at 0xCF and two were sent, so the unsent range is
  // 0x5A to 0xCF; in the lost-line case, 0x1D to 0x1F with 0x1E empty leaves only 0x1F unsent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnconfirmedBytesText(c.result), c.text);
  }
}

}  // namespace
