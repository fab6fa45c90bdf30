// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_writer.h"

#include "common/message_boxes.h"
#include "serial/serial_device.h"

// The thread is the last member declared, so it starts only after the queue, the lock and the
// waker are built.
PortWriter::PortWriter(const SerialDevice& device, const CommTimeouts& timeouts)
    : device_(device), timeouts_(timeouts), thread_([this] { Run(); }) {}

PortWriter::~PortWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // Both are needed: Wake ends a wait for the line inside Deliver, and notify_all ends the wait
  // for work in Run.
  waker_.Wake();
  changed_.notify_all();
  // Once joined, this thread alone touches queue_, so the loop below needs no lock; a block cut
  // short at the stop sits at its front.
  thread_.join();
  // A last try at what is queued (a final "ACK", say), without waiting.
  for (Block& block : queue_) {
    if (device_.WriteSome(block.bytes.data(), block.bytes.size()) !=
        static_cast<long>(block.bytes.size())) {
      // Stop at the first short write, so a later block never goes out after one that was cut.
      break;
    }
  }
}

// With 10 ms a byte and 150 ms, a 20-byte write gets 10 × 20 + 150 = 350 ms.
PortWriter::Clock::duration PortWriter::Budget(size_t size) const {
  return std::chrono::milliseconds(static_cast<long long>(timeouts_.WriteTotalTimeoutMultiplier) *
                                       static_cast<long long>(size) +
                                   timeouts_.WriteTotalTimeoutConstant);
}

size_t PortWriter::Write(const void* data, size_t size) {
  if (size == 0) return 0;
  const char* bytes = static_cast<const char*>(data);
  bool tooMuch = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only with nothing queued and nothing in hand may a write skip the queue; otherwise it would
    // overtake earlier bytes.
    if (queue_.empty() && !busy_) {
      const long n = device_.WriteSome(bytes, size);
      if (n < 0) return 0;  // the line has failed: lost, as on a closed line
      if (static_cast<size_t>(n) == size) {
        dropSaid_ = false;
        return size;
      }
      // The remainder keeps the whole write's size, and its deadline counts from this first try.
      Block rest{std::string(bytes + n, size - static_cast<size_t>(n)), size};
      rest.deadline = Clock::now() + Budget(size);
      rest.started = true;
      queued_ += rest.bytes.size();
      queue_.push_back(std::move(rest));
    } else if (queued_ + size > kMaxQueued) {
      tooMuch = true;
      unsaid_ += size;  // said by the writer thread: a box never holds up a writer
    } else {
      queue_.push_back({std::string(bytes, size), size});
      queued_ += size;
    }
  }
  // Wakes Run for a new block or for a drop still to be reported.
  changed_.notify_all();
  return tooMuch ? 0 : size;
}

size_t PortWriter::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_ + inHand_;
}

void PortWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty() || unsaid_ > 0; });
    if (stop_) return;
    // Drops by Write are reported before the next block is written.
    if (unsaid_ > 0) {
      const size_t bytes = unsaid_;
      unsaid_ = 0;
      lock.unlock();
      Dropped(bytes);
      lock.lock();
      continue;
    }
    Block block = std::move(queue_.front());
    queue_.pop_front();
    queued_ -= block.bytes.size();
    busy_ = true;
    inHand_ = block.bytes.size();
    lock.unlock();
    // A queued block's time starts when the writer thread first tries it.
    if (!block.started) {
      block.deadline = Clock::now() + Budget(block.size);
      block.started = true;
    }
    const bool lineUp = Deliver(block);
    const size_t left = block.bytes.size();
    lock.lock();
    busy_ = false;
    inHand_ = 0;
    if (!lineUp) {  // everything waiting is lost with the line
      queue_.clear();
      queued_ = 0;
    } else if (left == 0) {
      dropSaid_ = false;
    } else if (stop_) {  // not given up: the last try at the end takes it first
      queued_ += left;
      queue_.push_front(std::move(block));
    } else {
      // The deadline passed with bytes left: they are dropped and reported.
      lock.unlock();
      Dropped(left);
      lock.lock();
    }
  }
}

bool PortWriter::Deliver(Block& block) {
  while (!block.bytes.empty()) {
    const long n = device_.WriteSome(block.bytes.data(), block.bytes.size());
    if (n < 0) return false;
    block.bytes.erase(0, static_cast<size_t>(n));
    if (block.bytes.empty()) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(block.deadline - Clock::now());
    // Returns true with bytes left, and Run then drops them.
    if (left.count() <= 0) break;
    const SerialDevice::WaitResult ready =
        device_.Wait(SerialDevice::WaitFor::Output, &waker_, static_cast<int>(left.count()));
    if (ready == SerialDevice::WaitResult::Failed) return false;
    if (ready == SerialDevice::WaitResult::Woken) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
    }
  }
  return true;
}

void PortWriter::Dropped(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // dropSaid_ is cleared only by a write that goes through whole, so a run of drops shows one
    // box.
    if (dropSaid_) return;
    dropSaid_ = true;
  }
  // Shown without the lock, so Write never waits on a box.
  Boxes().Show(kApplicationTitle,
               "The serial line did not take what was written in time: " + std::to_string(bytes) +
                   " bytes were not sent.\n\nCheck the cable and the flow control (\"HARDWARE\" "
                   "needs the module to raise CTS).",
               BoxIcon::Warning, BoxButtons::Ok);
}
