// SPDX-License-Identifier: GPL-3.0-or-later
// CliInterrupt: Ctrl-C (SIGINT), SIGTERM and SIGHUP for the command line
// (cli_interrupt_posix.cpp; cli_interrupt_win32.cpp for the console events).
//
// The signal handler does only what is async-signal-safe: it notes the
// signal and writes one byte to a pipe. A QSocketNotifier on the pipe's
// other end calls the callback from the event loop, where the operation is
// stopped cleanly (an operation always runs the event loop while it waits
// on the module). The first signal puts the default action back, so a
// second one ends the program at once. On POSIX, SIGPIPE (the output's
// reader went away) never ends the program: it is ignored, and while an
// operation runs it stops the operation as an interrupt does.
//
// One per process; main thread.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class CliInterrupt {
 public:
  explicit CliInterrupt(std::function<void(int signal)> onInterrupt);
  ~CliInterrupt();
  CliInterrupt(const CliInterrupt&) = delete;
  CliInterrupt& operator=(const CliInterrupt&) = delete;

  // The signal that came (SIGINT, SIGTERM, SIGHUP, SIGPIPE), or 0.
  int Signal() const;
  // "SIGINT", "SIGTERM", "SIGHUP" or "SIGPIPE".
  static const char* Name(int signal);

 private:
  std::function<void(int)> onInterrupt_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool handled_ = false;
};
