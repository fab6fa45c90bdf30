// SPDX-License-Identifier: GPL-3.0-or-later
// PortWatch: the window's tap on one of its ports. Every byte written and
// read goes to the traffic record; the port's state changes go to the
// record and (main port only) to the status line; received batches go,
// while the link test waits for a text, to the link test's account.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "serial/port_tap.h"

class StatusDisplay;
class TrafficRecord;

class PortWatch : public PortTap {
 public:
  using ReceivedHandler =
      std::function<void(const std::string& bytes, std::chrono::steady_clock::time_point at)>;

  // `status` is null for a port the status line does not show;
  // `lineSettings` gives, on the main thread, the open port's line settings;
  // `received` runs on the main thread with each batch while WatchReceived
  // is on (it may be empty).
  PortWatch(StatusDisplay* status, TrafficRecord& record, std::function<std::string()> lineSettings,
            ReceivedHandler received = {});

  using EventHandler =
      std::function<void(const std::string& port, PortEvent event, const std::string& detail)>;
  // Main thread: told of every state change of the port, on the main thread.
  void SetEventHandler(EventHandler handler) { eventHandler_ = std::move(handler); }

  // Any thread: whether the window tells of a lost line itself (see
  // PortTap::TellsLineLoss).
  void TellLineLoss(bool on) { tellsLineLoss_.store(on); }
  bool TellsLineLoss() const override { return tellsLineLoss_.load(); }

  // Any thread: whether received batches go to the handler.
  void WatchReceived(bool on) { watchReceived_.store(on); }

  void Sent(const std::string& port, const char* data, size_t size) override;
  void Received(const std::string& port, const char* data, size_t size) override;
  void Event(const std::string& port, PortEvent event, const std::string& detail) override;

  // How an event reads in the record ("opened /dev/ttyUSB0").
  static std::string EventText(PortEvent event, const std::string& detail);

 private:
  StatusDisplay* status_;
  TrafficRecord& record_;
  std::function<std::string()> lineSettings_;
  ReceivedHandler received_;
  EventHandler eventHandler_;
  std::atomic<bool> watchReceived_{false};
  std::atomic<bool> tellsLineLoss_{false};
};
