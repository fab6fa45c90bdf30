// SPDX-License-Identifier: GPL-3.0-or-later
// PortTap: sees what passes a port, for a traffic record and a status line.
//
// A SerialComms hands its tap every write it accepts, every batch its
// receive thread reads from the driver (before the hook sees any of it),
// and the changes of its state. The tap must outlive the ports it is given
// to, and must never call back into a port: it records or queues.
#pragma once

#include <cstddef>
#include <string>

enum class PortEvent {
  Opened,      // detail: the device the name leads to (links followed)
  Failed,      // an open failed; detail: the system's reason
  Closed,      // the port was closed or replaced
  LineLost,    // the line went (hang-up, device gone); detail: the system's reason
  Configured,  // the line settings changed; detail: as LineSummary gives them
  Dropped,     // a write was refused (its queue full, or no port); detail: the byte count
};

class PortTap {
 public:
  virtual ~PortTap() = default;

  // Any thread, in the order of the writes (called under the port's write lock).
  virtual void Sent(const std::string& /*port*/, const char* /*data*/, size_t /*size*/) {}
  // The port's receive thread: one batch as read from the driver.
  virtual void Received(const std::string& /*port*/, const char* /*data*/, size_t /*size*/) {}
  // The main thread, except LineLost (the receive thread) and Dropped (any thread).
  virtual void Event(const std::string& /*port*/, PortEvent /*event*/,
                     const std::string& /*detail*/) {}
  // Any thread: true when the tap's owner tells the user of a lost line
  // itself, so the receive thread shows no box of its own.
  virtual bool TellsLineLoss() const { return false; }
};
