// SPDX-License-Identifier: GPL-3.0-or-later
// SerialWaker: wakes a thread that waits on a serial device.
//
// A thread blocked in SerialDevice::Wait returns when the waker it passed
// is woken: the receive thread for a new hook or chunk size or for its end,
// the writer thread for its end. Wakes do not pile up: the wait they end
// takes all that came since the last one, and a wake that came before a
// wait began ends that wait at once.
//
// Threading: Wake() may be called from any thread; Drain() (which the
// device's Wait calls for its caller) only by the thread that waits. The
// object is realised with the device, per platform (an eventfd on Linux,
// an event on Windows).
#pragma once

#include <cstdint>

class SerialWaker {
 public:
  SerialWaker();  // throws std::runtime_error when the system has no event left
  ~SerialWaker();
  SerialWaker(const SerialWaker&) = delete;
  SerialWaker& operator=(const SerialWaker&) = delete;

  void Wake();
  void Drain();

  // The system object behind it (a descriptor or a handle), for the device.
  std::intptr_t Native() const { return native_; }

 private:
  std::intptr_t native_;
};
