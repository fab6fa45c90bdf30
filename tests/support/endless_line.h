// SPDX-License-Identifier: GPL-3.0-or-later
// EndlessLine: the far end of a pseudo-terminal that never falls quiet, as a
// module passing on radio text without a pause, or a flood. Given a text
// to echo, it stays silent until the program has written that text, echoes
// it, and once the program has confirmed with "ACK" streams text from then
// on (each later time the text comes it is echoed again); without one it
// streams from the start. The stream holds no line end and no "Q", so it is never a version
// line nor the start of an echo.
//
// A flood comes as fast as the line takes it; a trickle comes in 16 bytes
// every 20 ms, as radio text passed on at 19200 baud with short gaps: the
// line never stays quiet for long, and a bounded read ends on its time
// window rather than on its byte limit.
//
// The stream is bounded by the test: it ends when the object goes, or after
// kLimit bytes (kTrickleLimit, about a minute, for a trickle). A program that
// waits for the line to fall quiet therefore ends only once the stream is
// exhausted (Exhausted()); one that bounds its reads ends while the stream
// still goes on.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "pty.h"

class EndlessLine {
 public:
  static constexpr size_t kLimit = size_t{64} << 20;
  static constexpr size_t kTrickleLimit = 3000 * 16;
  enum class Pace { Flood, Trickle };

  explicit EndlessLine(std::string echo = "", Pace pace = Pace::Flood)
      : echo_(std::move(echo)),
        limit_(pace == Pace::Trickle ? kTrickleLimit : kLimit),
        trickle_(pace == Pace::Trickle),
        stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~EndlessLine() {
    const uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(stopFd_);
  }
  EndlessLine(const EndlessLine&) = delete;
  EndlessLine& operator=(const EndlessLine&) = delete;

  const std::string& Path() const { return pty_.SlavePath(); }
  // How often the program's text has been echoed.
  int Echoes() const { return echoes_.load(); }
  // Waits, at most `timeout`, until the text has been echoed `count` times.
  bool WaitForEchoes(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return echoed_.wait_for(lock, timeout, [&] { return echoes_.load() >= count; });
  }
  bool Exhausted() const { return streamed_.load() >= limit_; }

 private:
  void Run() {
    static const std::string kText = "radio text 0123456789 abcdefghijklmnoprstuvwxyz ";
    using Clock = std::chrono::steady_clock;
    std::string in, out;
    bool streaming = echo_.empty();
    bool echoed = false;
    size_t at = 0;  // where in kText the stream goes on
    auto nextChunk = Clock::now();
    for (;;) {
      const size_t chunk = trickle_ ? 16 : 4096;
      int waitMs = -1;
      if (streaming && streamed_.load() + out.size() < limit_) {
        const auto now = Clock::now();
        if (trickle_ && now < nextChunk) {
          waitMs = static_cast<int>(
              std::chrono::ceil<std::chrono::milliseconds>(nextChunk - now).count());
        } else if (!trickle_ && !out.empty()) {
          // the flood goes on as the line takes what is written
        } else {
          for (size_t i = 0; i < chunk; ++i, at = (at + 1) % kText.size()) out += kText[at];
          nextChunk = now + std::chrono::milliseconds(20);
          if (trickle_) waitMs = 20;
        }
      }
      struct pollfd p[2] = {
          {pty_.MasterFd(), static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0},
          {stopFd_, POLLIN, 0}};
      if (::poll(p, 2, waitMs) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents & POLLIN) return;
      if (p[0].revents & POLLIN) {
        char buffer[512];
        const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
        if (n > 0) in.append(buffer, static_cast<size_t>(n));
        for (size_t found; !echo_.empty() && (found = in.find(echo_)) != std::string::npos;) {
          in.erase(0, found + echo_.size());
          out += echo_;
          echoed = true;
          std::lock_guard<std::mutex> lock(mutex_);
          ++echoes_;
          echoed_.notify_all();
        }
        if (echoed && !streaming && in.find("ACK") != std::string::npos) streaming = true;
        if (in.size() > 4096) in.erase(0, in.size() - 4096);
      }
      if ((p[0].revents & POLLOUT) && !out.empty()) {
        const ssize_t n = ::write(pty_.MasterFd(), out.data(), out.size());
        if (n > 0) {
          out.erase(0, static_cast<size_t>(n));
          streamed_ += static_cast<size_t>(n);
        }
      }
    }
  }

  Pty pty_;
  const std::string echo_;
  const size_t limit_;
  const bool trickle_;
  int stopFd_;
  std::mutex mutex_;
  std::condition_variable echoed_;
  std::atomic<int> echoes_{0};
  std::atomic<size_t> streamed_{0};
  std::thread thread_;
};

// The peak resident size of this process in KiB since the last reset
// (VmHWM); ResetPeakResident starts a new peak where the system allows it.
inline long PeakResidentKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

inline void ResetPeakResident() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}
