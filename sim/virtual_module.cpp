// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_module.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

// lossDraws_ is seeded from lossSeed, so a given seed always loses the same texts. The thread
// starts only after every member is built, and a throwing Pty prevents it from starting.
VirtualModule::VirtualModule(const ModuleOptions& options)
    : protocol_(options), lossDraws_(options.lossSeed) {
  thread_ = std::thread([this] { Run(); });
}

// stop_ is set under the lock, then Wake ends Run's wait at once. The join finishes before any
// member is destroyed.
VirtualModule::~VirtualModule() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  Wake();
  thread_.join();
}

void VirtualModule::Wake() { pty_.Wake(); }

// The generator is reseeded only when the seed changes, so repeating the same seed continues the
// draw sequence instead of restarting it.
void VirtualModule::SetOptions(const ModuleOptions& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (options.lossSeed != protocol_.Options().lossSeed) lossDraws_.seed(options.lossSeed);
  protocol_.SetOptions(options);
}

ModuleOptions VirtualModule::Options() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return protocol_.Options();
}

bool VirtualModule::FastAck() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return protocol_.FastAck();
}

uint8_t VirtualModule::Memory(int address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return protocol_.Memory(address);
}

void VirtualModule::SetMemory(int address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  protocol_.SetMemory(address, value);
}

std::vector<std::string> VirtualModule::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return protocol_.Commands();
}

// Injected bytes go behind any queued output and are paced like replies. Wake makes Run recompute
// its sleep.
void VirtualModule::Inject(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    QueueOutput(bytes, Clock::now());
  }
  Wake();
}

// While a hang-up is pending the call is ignored.
void VirtualModule::SetLineDraining(bool drains) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hangUp_) pty_.SetDraining(drains);
}

std::string VirtualModule::PortPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pty_.SlavePath();
}

// replugDue_ is set before the hang-up, so once Run has closed the line it sleeps only until that
// time and then reopens.
void VirtualModule::Vanish(std::chrono::milliseconds comeBackAfter) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replugDue_ = Clock::now() + comeBackAfter;
  }
  HangUp();
}

void VirtualModule::SetReplugObserver(std::function<void(const std::string& path)> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  replugObserver_ = std::move(observer);
}

// Only the module's thread closes the pty. This waits, bounded by WaitUntil's default, for Run to
// notify changed_ after closing it.
void VirtualModule::HangUp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hangUp_ = true;
  }
  Wake();
  // Wait until the module's thread has closed the line.
  WaitUntil([this](const std::string&, const std::string&) { return pty_.IsHungUp(); });
}

std::string VirtualModule::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::string VirtualModule::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

void VirtualModule::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
  sent_.clear();
}

// The condition is checked once at the start and again on each notification of changed_. The
// result is false if it still fails at the timeout.
bool VirtualModule::WaitUntil(
    const std::function<bool(const std::string&, const std::string&)>& condition,
    std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return condition(received_, sent_); });
}

bool VirtualModule::WaitForCommands(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return protocol_.Commands().size() >= count; });
}

void VirtualModule::SetTrafficObserver(std::function<void(bool, const std::string&)> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

// Each byte is 10 bits at 8N1. Example: 9600 baud gives 10'000'000 / 9600 = 1041 µs by integer
// division. A baud of zero or less disables pacing.
VirtualModule::Clock::duration VirtualModule::ByteTime() const {
  const int baud = protocol_.Options().baud;
  if (baud <= 0) return Clock::duration::zero();
  return std::chrono::microseconds(10'000'000 / baud);  // start, 8 data and stop bit
}

void VirtualModule::QueueOutput(const std::string& bytes, Clock::time_point now) {
  const auto latency = std::chrono::microseconds(protocol_.Options().latencyUs);
  for (char byte : bytes) {
    // Each byte is due one byte time plus latency after the later of now and the previous byte's
    // due time, so bytes follow back to back. Example: at 9600 baud with no latency and an idle
    // queue, two bytes fall due at now+1041 µs and now+2082 µs.
    lastOutputDue_ = std::max(now, lastOutputDue_) + ByteTime() + latency;
    output_.push_back({lastOutputDue_, byte});
  }
}

void VirtualModule::QueueRadio(const std::string& bytes, unsigned batch, Clock::time_point now) {
  if (bytes.empty()) return;
  const ModuleOptions& options = protocol_.Options();
  // The program writes each text at once: one read from the line is one text.
  if (batch != lastRadioBatch_) {
    lastRadioBatch_ = batch;
    burstLost_ = static_cast<int>(lossDraws_() % 100) < options.lossPercent;
    ++(burstLost_ ? radioCounts_.lost : radioCounts_.returned);
    changed_.notify_all();
  }
  if (burstLost_) return;
  // All bytes of a text fall due together, after delayMs, without byte pacing.
  const Clock::time_point due = now + std::chrono::milliseconds(options.delayMs);
  for (char byte : bytes) radio_.push_back({due, byte});
}

VirtualModule::RadioCounts VirtualModule::Radio() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return radioCounts_;
}

bool VirtualModule::WaitForRadio(int texts, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout,
                           [&] { return radioCounts_.returned + radioCounts_.lost >= texts; });
}

void VirtualModule::Notify(bool fromProgram, const std::string& bytes) {
  if (observer_ && !bytes.empty()) observer_(fromProgram, bytes);
}

void VirtualModule::Run() {
  Pty::ExactShortWaits();
  // The lock is held throughout except while waiting on the pty and while the replug observer
  // runs.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    const auto now = Clock::now();
    if (pty_.IsHungUp() && now >= replugDue_) {
      // replugDue_ goes back to max before Reopen, so a failed reopen is not retried until the
      // next Vanish.
      replugDue_ = Clock::time_point::max();
      if (pty_.Reopen()) {
        const std::string path = pty_.SlavePath();
        const auto observer = replugObserver_;
        lock.unlock();  // the observer may call back in
        if (observer) observer(path);
        lock.lock();
        changed_.notify_all();
        continue;
      }
    }
    // Bytes still in flight are dropped with the old line. The notification releases HangUp's
    // wait.
    if (hangUp_) {
      pty_.HangUp();
      hangUp_ = false;
      input_.clear();
      output_.clear();
      radio_.clear();
      changed_.notify_all();
    }
    // Process the program's bytes that have arrived over the wire by now.
    while (!input_.empty() && input_.front().due <= now) {
      const Timed in = input_.front();
      input_.pop_front();
      QueueOutput(protocol_.Take(in.byte), now);
      QueueRadio(protocol_.TakeRadioText(), in.batch, now);
      quietSince_ = now;
      changed_.notify_all();  // a command may have been acted upon
    }
    // A command of unknown length ends once no input is pending and the line has been quiet for
    // kQuietGap.
    if (input_.empty() && protocol_.WaitsForQuiet() && now - quietSince_ >= kQuietGap) {
      QueueOutput(protocol_.QuietGap(), now);
    }
    // Send what is due.
    std::string burst;
    // Due output goes before due radio text in the same burst. When the line is hung up, due bytes
    // are still taken but never written.
    for (std::deque<Timed>* queue : {&output_, &radio_}) {
      while (!queue->empty() && queue->front().due <= now) {
        burst += queue->front().byte;
        queue->pop_front();
      }
    }
    if (!burst.empty() && !pty_.IsHungUp()) {
      pty_.Write(burst);
      sent_ += burst;
      Notify(false, burst);
      changed_.notify_all();
    }

    // Sleep until the line, a wake-up or the next due byte.
    Clock::time_point next = Clock::time_point::max();
    if (!input_.empty()) next = std::min(next, input_.front().due);
    if (!output_.empty()) next = std::min(next, output_.front().due);
    if (!radio_.empty()) next = std::min(next, radio_.front().due);
    next = std::min(next, replugDue_);
    if (input_.empty() && protocol_.WaitsForQuiet()) next = std::min(next, quietSince_ + kQuietGap);
    std::chrono::nanoseconds wait{0};
    // With nothing due, the wait is unbounded, and only line data or a Wake ends it.
    const bool bounded = next != Clock::time_point::max();
    if (bounded) {
      wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::max(Clock::duration::zero(), next - Clock::now()));
    }
    // The lock is released during the wait so other threads can call members, which Wake the loop
    // to change its plans.
    lock.unlock();
    const bool readable = pty_.WaitReadable(bounded ? &wait : nullptr);
    lock.lock();
    if (readable && !pty_.IsHungUp()) {
      const std::string bytes = pty_.Read(0);
      const auto arrival = Clock::now();
      ++readBatches_;
      // At another rate than the module's, what arrives is noise it ignores.
      const int strict = protocol_.Options().rateStrict;
      // With rateStrict set, a program rate other than that value turns the read into noise. It is
      // still recorded and shown but never reaches the protocol.
      const bool garbled = strict > 0 && pty_.ProgramBaud() != static_cast<unsigned>(strict);
      for (char byte : garbled ? std::string() : bytes) {
        // Input is paced like output, and each byte carries its read's batch number for
        // QueueRadio.
        lastInputDue_ = std::max(arrival, lastInputDue_) + ByteTime();
        input_.push_back({lastInputDue_, byte, readBatches_});
      }
      received_ += bytes;
      Notify(true, bytes);
      changed_.notify_all();
    }
  }
}
