// SPDX-License-Identifier: GPL-3.0-or-later
// A pseudo-terminal pair standing in for a serial cable: the program opens
// the slave side (SlavePath()) as its port; whoever holds the master side
// plays the module.
//
// On Windows (the suites under wine) the cable is a pair of COM ports that
// the host joins (scripts/windows-test: socat between two pseudo-
// terminals), named in $DAXO_PORT_PAIRS as "COM20:COM40 COM21:COM41 …",
// the program's port first. Each Pty takes the next pair; the module's side
// is opened with the program's own serial layer. What a COM port cannot
// do there: the program sees no hang-up, the rate it set is not known
// (ProgramBaud() is 0), and the line always drains.
//
// The slave is put in raw mode at creation, so bytes pass unchanged even
// before the program configures the line. A slave descriptor is kept open by
// the Pty itself, so that the master does not see a hang-up while no
// program has the port open; it never reads from it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#ifdef _WIN32
#include "serial/serial_device.h"
#include "serial/serial_waker.h"
#endif

class Pty {
 public:
  Pty();  // throws std::runtime_error when no pseudo-terminal can be had
  ~Pty();
  // Hangs up and opens a new pair (a new SlavePath()), as a cable unplugged
  // and plugged back; false when no pseudo-terminal can be had.
  bool Reopen();
  // The rate the program has set on its side of the line (0 when unknown).
  unsigned ProgramBaud() const;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

#ifndef _WIN32
  int MasterFd() const { return master_; }
#endif
  const std::string& SlavePath() const { return slavePath_; }

  // Waits until the program's bytes can be read (true), or Wake() is
  // called or `timeout` (null: none) passes (false). Wakes do not pile up.
  bool WaitReadable(const std::chrono::nanoseconds* timeout);
  // Ends the wait in hand or the next one; any thread.
  void Wake();
  // Makes the calling thread's short waits exact (a paced line has byte
  // times of half a millisecond).
  static void ExactShortWaits();

  // Closes both sides held here: the program's port sees a hang-up.
  void HangUp();
  // false: the line stops taking what the program writes, as a line whose
  // flow control holds the sender (CTS never raised); true: it drains again.
  void SetDraining(bool drains);
  bool IsHungUp() const;

  // Writes the bytes to the master side (the program receives them); gives
  // up when the line stays full for a second.
  void Write(const std::string& bytes);
  // Reads what the program wrote, waiting up to `timeoutMs` for the first
  // byte; returns "" when nothing came.
  std::string Read(int timeoutMs);

 private:
  void Open();  // throws std::runtime_error
  std::string slavePath_;
#ifdef _WIN32
  std::unique_ptr<SerialDevice> module_;  // the module's side of the pair
  SerialWaker waker_;
#else
  int master_ = -1;
  int slaveKeeper_ = -1;
  int wakeFd_ = -1;  // an eventfd, for Wake()
#endif
};
