// SPDX-License-Identifier: GPL-3.0-or-later
// PortWriter: puts a port's writes on the line without making the caller
// wait for transmission.
//
// A write goes straight to the driver when nothing is waiting and the
// driver takes it whole. Otherwise its bytes (or what is left of them) join
// a queue that the writer thread empties in order, so the bytes of one
// write stay together and writes never overtake each other. Each write has
// the port's write time-out (10 ms a byte plus 150 ms) from the moment it is
// first tried: what the line has not taken by then is dropped (a write the
// line took nothing of is dropped whole), and the user is told once, until
// a write goes through again. A line that has failed (hang-up) drops
// everything without a word: the receive thread reports that.
//
// Threading: Write may be called from any thread; the constructor and the
// destructor on the thread that owns the port. The destructor makes one
// last attempt, without waiting, at what is still queued.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "serial/line_settings.h"
#include "serial/serial_waker.h"

class SerialDevice;

class PortWriter {
 public:
  // More than this many bytes waiting: further writes are dropped.
  static constexpr size_t kMaxQueued = 1 << 20;

  PortWriter(const SerialDevice& device, const CommTimeouts& timeouts);
  ~PortWriter();
  PortWriter(const PortWriter&) = delete;
  PortWriter& operator=(const PortWriter&) = delete;

  // Returns the bytes accepted: all of them, or 0 when they were dropped.
  size_t Write(const void* data, size_t size);
  // Bytes accepted but not yet on the line (nor dropped).
  size_t Pending();

 private:
  using Clock = std::chrono::steady_clock;
  struct Block {
    std::string bytes;  // still to be written
    size_t size;        // of the whole write, for its time-out
    Clock::time_point deadline{};
    bool started = false;
  };

  void Run();
  // Writes `block` within its time-out; false when the line failed.
  bool Deliver(Block& block);
  void Dropped(size_t bytes);  // writer thread, the lock not held: says so once
  Clock::duration Budget(size_t size) const;

  const SerialDevice& device_;
  const CommTimeouts timeouts_;
  SerialWaker waker_;  // ends a wait for the line when the writer stops
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;  // guarded by mutex_, as are the members below
  size_t queued_ = 0;
  bool busy_ = false;  // the writer thread has a write in hand
  size_t inHand_ = 0;  // its bytes not yet written
  bool stop_ = false;
  bool dropSaid_ = false;
  size_t unsaid_ = 0;  // bytes dropped by Write, still to be said
  std::thread thread_;
};
