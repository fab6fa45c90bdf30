// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/received_text.h"

#include <algorithm>
#include <cstring>

namespace {

// The bytes as a text: it ends before the first zero byte among them.
std::string TextOf(const char* data, int length) {
  return std::string(data, strnlen(data, static_cast<size_t>(length)));
}

// Received bytes as a text: a zero byte among them is left out, the bytes
// after it are kept, whether they came one per call or in one chunk.
void AppendWithoutZeros(std::string& text, const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (data[i] != '\0') text += data[i];
  }
}

}  // namespace

bool ReceivedText::AddReceived(const char* data, int length, bool* flushNow) {
  if (flushNow) *flushNow = false;
  if (length <= 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = Now();
  rxTicks_ = kQuietTicks;
  tickBase_ = now;
  if (rxText_.empty()) rxPrefix_ = kReceivedPrefix;
  AppendWithoutZeros(rxText_, data, length);
  const bool wasIdle = !collecting_;
  if (wasIdle) collectingSince_ = now;
  collecting_ = true;
  if (rxText_.size() >= kMaxText || now - collectingSince_ >= kMaxAge) {
    // The line never fell quiet: show what has come so far.
    entries_.push_back({rxPrefix_, rxText_});
    rxText_.clear();
    rxPrefix_.clear();
    rxTicks_ = 0;
    collecting_ = false;
    if (flushNow) *flushNow = true;
  }
  return wasIdle;
}

void ReceivedText::AddLine(const char* data, int length) {
  if (length <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (collecting_) {  // what came before the line is shown before it, not lost
    entries_.push_back({rxPrefix_, rxText_});
    collecting_ = false;
  }
  entries_.push_back({"", TextOf(data, length)});
  rxText_.clear();
  rxPrefix_.clear();
  rxTicks_ = 0;
}

bool ReceivedText::CountDown() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!collecting_) return true;
  const int noted = rxTicks_--;
  if (noted != 0) return false;
  QueueCollected();
  return true;
}

bool ReceivedText::CountDownTo(std::chrono::milliseconds* wait) {
  const Clock::time_point now = Now();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!collecting_) return true;
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - tickBase_);
  const auto ticks = passed.count() > 0 ? passed / kTick : 0;
  if (ticks > rxTicks_) {  // the tick that found the countdown at 0 has passed
    QueueCollected();
    return true;
  }
  rxTicks_ -= static_cast<int>(ticks);
  tickBase_ += ticks * kTick;
  const auto left = (rxTicks_ + 1) * kTick - (now - tickBase_);
  *wait = std::max(kTick, std::chrono::ceil<std::chrono::milliseconds>(left));
  return false;
}

void ReceivedText::QueueCollected() {
  entries_.push_back({rxPrefix_, rxText_});
  rxText_.clear();
  rxPrefix_.clear();
  rxTicks_ = 0;
  collecting_ = false;
}

std::vector<LogEntry> ReceivedText::TakeEntries() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<LogEntry> taken(entries_.begin(), entries_.end());
  entries_.clear();
  return taken;
}

std::string ReceivedText::RxText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rxText_;
}

std::string ReceivedText::RxPrefix() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rxPrefix_;
}

int ReceivedText::RxTicks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rxTicks_;
}
