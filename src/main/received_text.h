// SPDX-License-Identifier: GPL-3.0-or-later
// ReceivedText: what one port has received and not yet shown, shared by the
// port's receive thread (the hook adds bytes) and the main thread (the
// countdown timer and the flush). No widgets: the flush is the caller's.
//
// Received bytes are collected into RxText, behind the prefix "RECEIVED:\t",
// until the line has been quiet for 15 ticks of 1 ms; the 16th tick queues
// them as one entry. The countdown runs by the clock: CountDownTo() counts
// every tick that has passed since the last byte and says how long the rest
// of the gap is, so that the main thread wakes once per quiet gap rather than
// every millisecond. A stream that never falls quiet is queued as well once
// the collected text reaches kMaxText bytes or kMaxAge since its first byte,
// so it shows as it comes and what is held stays bounded. A finished line
// (from the program itself) is queued at once, behind whatever had been
// collected, which is queued first as an entry of its own. The main thread
// takes the queue and shows it in order, so entries appear in the order they
// were handed in, from whichever thread.
//
// Every member function may be called from any thread; one mutex guards all.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/read_time.h"

struct LogEntry {
  std::string Prefix;
  std::string Text;
  bool operator==(const LogEntry& o) const { return Prefix == o.Prefix && Text == o.Text; }
  // Bytes received from the line, not a line the program wrote itself.
  bool FromLine() const { return !Prefix.empty(); }
};

class ReceivedText {
 public:
  static constexpr int kQuietTicks = 15;
  static constexpr const char* kReceivedPrefix = "RECEIVED:\t";
  static constexpr size_t kMaxText = 4096;
  static constexpr std::chrono::milliseconds kMaxAge{200};
  static constexpr std::chrono::milliseconds kTick{1};
  // From the last byte to the tick that queues the text.
  static constexpr std::chrono::milliseconds kQuietGap = (kQuietTicks + 1) * kTick;
  using Clock = ReadTime::Clock;

  // The clock the age and the quiet gap are measured with. On a receive
  // thread it is the time of the read that brought the bytes, so a stream
  // costs one clock reading per read (tests replace it before use).
  std::function<Clock::time_point()> Now = &ReadTime::Now;

  // Received bytes, one or a chunk: they are collected, a zero byte among
  // them left out, and the countdown starts again from 15. True
  // when nothing was being collected: the countdown timer must be started.
  // *flushNow (if given) is set when the text reached its size or age bound
  // and was queued: the entries must be shown now.
  bool AddReceived(const char* data, int length, bool* flushNow = nullptr);
  // A finished line, shown unchanged (up to a zero byte among its bytes).
  void AddLine(const char* data, int length);
  // One tick of the countdown timer. True when the timer should stop: the
  // tick found the countdown at 0 and queued the collected entry, or nothing
  // is being collected.
  bool CountDown();
  // The ticks that have passed by Now() since the last byte (or the last
  // tick counted), counted as CountDown() counts one. True as CountDown();
  // otherwise *wait is how long until the tick that will queue the text.
  bool CountDownTo(std::chrono::milliseconds* wait);
  // The entries to show now, in order; the queue is emptied.
  std::vector<LogEntry> TakeEntries();

  // For tests and diagnostics.
  std::string RxText() const;
  std::string RxPrefix() const;
  int RxTicks() const;

 private:
  void QueueCollected();  // under the lock: the collected text becomes an entry

  mutable std::mutex mutex_;
  std::string rxText_;
  std::string rxPrefix_;
  int rxTicks_ = 0;
  Clock::time_point tickBase_{};  // the last byte, or the last tick CountDownTo() counted
  bool collecting_ = false;
  Clock::time_point collectingSince_{};
  std::deque<LogEntry> entries_;
};
