// SPDX-License-Identifier: GPL-3.0-or-later
// How promptly the main thread answers: a 10 ms timer on it, and the worst
// lateness of its ticks while it runs. Shared by the flood test (which only
// bounds a hang) and the benchmark (which reports the figure).
#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

class EventLoopProbe {
 public:
  EventLoopProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      worstMs_ = std::max(worstMs_,
                          std::chrono::duration<double, std::milli>(now - last_).count() - kTickMs);
      last_ = now;
    });
  }
  void Start() {
    last_ = Clock::now();
    timer_.start(kTickMs);
  }
  void Stop() { timer_.stop(); }
  double WorstMs() const { return worstMs_; }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kTickMs = 10;
  QTimer timer_;
  Clock::time_point last_ = Clock::now();
  double worstMs_ = 0;
};
