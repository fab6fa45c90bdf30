// SPDX-License-Identifier: GPL-3.0-or-later
// Ticker: what the module core needs of a timer. The window hands it its
// QTimers (QTimerTicker); a test hands it a ManualTicker and calls the
// core's tick operations itself.
#pragma once

class QTimer;

class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual bool IsActive() const = 0;
  // Enables the timer; one that is already running keeps its rhythm.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetInterval(int ms) = 0;
};

// A QTimer seen as a Ticker; the timer stays owned by its creator.
class QTimerTicker final : public Ticker {
 public:
  explicit QTimerTicker(QTimer* timer) : timer_(timer) {}
  // The timer, once its owner has created it.
  void Bind(QTimer* timer) { timer_ = timer; }
  bool IsActive() const override;
  void Start() override;
  void Stop() override;
  void SetInterval(int ms) override;

 private:
  QTimer* timer_;
};

// A timer that only records its state: whoever drives it calls the tick.
class ManualTicker final : public Ticker {
 public:
  bool IsActive() const override { return active; }
  void Start() override { active = true; }
  void Stop() override { active = false; }
  void SetInterval(int ms) override { interval = ms; }

  bool active = false;
  int interval = 0;
};
