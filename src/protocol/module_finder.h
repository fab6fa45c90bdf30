// SPDX-License-Identifier: GPL-3.0-or-later
// ModuleFinder: looks for a module on the ports at the rates it can use.
//
// For each port and each UART rate of the module's command set it opens
// the port alone (8N1, no handshaking), throws away what already waited on
// the line, sends the version query "QX_CMD#T3", answers a whole echo with
// "ACK" (or a fast acknowledgement 0x06 with 0x06), and takes the reply up
// to its line end. A transmit-only module never answers, so it cannot be
// found this way.
//
// Every try is bounded: the echo and the reply each have a quiet gap and
// an overall window, and the reply keeps at most kReplyLimit bytes, so a
// line that never falls quiet (a module passing on radio text, a flood)
// ends its try as "nothing found" with flat memory.
//
// Threading: Run blocks and is meant for a worker thread; Stop may be
// called from any thread, at any moment: it wakes a try waiting on the line
// at once, and Run returns. A finder searches once; after Stop it finds
// nothing more. The callbacks run on the worker thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "protocol/command_texts.h"
#include "serial/serial_waker.h"

struct FinderAnswer {
  std::string port;  // "COM1"
  int baud = 0;
  std::string reply;  // the version text, without its line end
};

class ModuleFinder {
 public:
  // The rates of "QX_CMD#U1" … "QX_CMD#U5", the usual one first.
  static const std::vector<int>& Rates();
  static constexpr const char* kQuery = commands::kVersionQuery;
  // A version text is one short line: a reply without its line end within
  // this many bytes, or within kReplyWindowMs, is not a module's.
  static constexpr size_t kReplyLimit = 2048;
  static constexpr int kReplyWindowMs = 1000;

  ModuleFinder();
  ~ModuleFinder();
  ModuleFinder(const ModuleFinder&) = delete;
  ModuleFinder& operator=(const ModuleFinder&) = delete;

  std::function<void(const std::string& port, int baud)> OnTry;
  std::function<void(const FinderAnswer& answer)> OnAnswer;

  // Tries every port in `ports` (COM names) at every rate; returns the answers.
  std::vector<FinderAnswer> Run(const std::vector<std::string>& ports);
  void Stop();

  // One try: the reply, or "" when nothing answered as a module does (or
  // the search was stopped).
  std::string Ask(const std::string& device, int baud);

 private:
  std::atomic<bool> stop_{false};
  SerialWaker waker_;  // woken by Stop, ending a wait on the line
};
