// SPDX-License-Identifier: GPL-3.0-or-later
// Serial link measurements: receive latency from a pty write to the hook
// call, beside a bare poll/read loop on the same kind of pty.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "measures.h"
#include "pty.h"
#include "serial/serial_comms.h"

namespace {

using Clock = std::chrono::steady_clock;

// One arrival at a time: the receiver stamps it, the sender waits for it.
struct Arrival {
  std::mutex mutex;
  std::condition_variable cv;
  bool arrived = false;
  Clock::time_point at;

  // The time is read before taking the lock, so waiting for the lock does not count toward the
  // latency.
  void Stamp() {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    at = now;
    arrived = true;
    cv.notify_one();
  }
  // Clears `arrived` so each Wait needs a fresh Stamp; a second Stamp before a Wait overwrites the
  // first one's time.
  Clock::time_point Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return arrived; });
    arrived = false;
    return at;
  }
};

Arrival gArrival;
void StampingHook(const char*, int) { gArrival.Stamp(); }

using Stats = LatencyStats;

// Needs at least one sample. Returns the median and the 99th percentile; with 100 samples these
// are us[50] and us[min(99, 99)] = us[99].
Stats Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

std::vector<double> Measure(Pty& pty, int samples) {
  std::vector<double> us;
  us.reserve(samples);
  // The first 50 round trips are not recorded. Each byte is awaited before the next is written, so
  // every arrival pairs with its own send.
  for (int i = 0; i < samples + 50; ++i) {
    const auto sent = Clock::now();
    pty.Write("x");
    const auto arrived = gArrival.Wait();
    if (i >= 50) us.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
  }
  return us;
}

}  // namespace

Stats HookLatency(int samples) {
  Pty pty;
  SerialComms comms(pty.SlavePath());
  comms.SetReceiveHook(&StampingHook);
  return Summarise(Measure(pty, samples));
}

Stats BareLoopLatency(int samples) {
  Pty pty;
  const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char byte;
    struct pollfd p = {fd, POLLIN, 0};
    while (!stop) {
      // The 100 ms poll timeout lets the loop see `stop` within that time once Measure returns.
      if (::poll(&p, 1, 100) > 0 && ::read(fd, &byte, 1) == 1) gArrival.Stamp();
    }
  });
  const Stats stats = Summarise(Measure(pty, samples));
  // The reader is stopped and joined before the descriptor is closed.
  stop = true;
  reader.join();
  ::close(fd);
  return stats;
}
