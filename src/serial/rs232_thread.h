// SPDX-License-Identifier: GPL-3.0-or-later
// RS232RXThread: the one reader of an open serial port.
//
// It blocks in the device's Wait() on the port and on the control's waker.
// Whenever at least one whole chunk (ChunkSize bytes) is there and a hook is
// installed, it hands exactly that chunk to the hook, followed by a zero
// byte, on this thread. Bytes stay queued while no hook is installed.
//
// Threading contract:
//  - the hook runs on this thread; while it runs nothing is read;
//  - chunk size and hook live in the ReceiveControl and may be changed from
//    any thread, including from inside the hook; they apply from the next
//    delivery on, and the count handed over is the chunk size that the read
//    used;
//  - RequestStop() may be called from any thread: no hook call starts after
//    it; the destructor requests the stop and waits for the thread to end
//    (unless called from the hook itself, when it lets the thread finish);
//  - a port that hangs up or fails ends the deliveries with one "Error"
//    message box holding the system's text, never a stream of them.
//
// Gathering: bytes that come one or a few at a time, close together, would
// cost a wake and a read each. When the last read was such a small one,
// close after the read before it, the thread first lets the driver gather
// what follows for kGatherMs (a bounded wait on the waker, so a stop or a
// new hook still ends it at once) and then takes it in one read. A gather
// that brings fewer than kWorthGathering bytes (a slow line, or a partner
// that answers each byte, which the wait would only delay) turns gathering
// off for the next kReadsAfterPoorGather reads, twice as many after each
// poor gather in a row (up to kMostReadsAfterPoorGather), and a gather
// that was worth it makes that count small again. The first bytes after a
// quiet spell are read at once, so a reply is never held longer than that.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "serial/receive_control.h"

class SerialDevice;

class RS232RXThread {
 public:
  static constexpr int kGatherMs = 1;
  // A read of fewer bytes than this, less than kStreamGapUs after the read
  // before it, is part of a stream of small reads. 50 us is under a byte's
  // time at 115200 baud (87 us): a line up to that rate is read as before,
  // and its replies are never held.
  static constexpr long kSmallRead = 64;
  static constexpr long kStreamGapUs = 50;
  static constexpr long kWorthGathering = 8;
  static constexpr int kReadsAfterPoorGather = 64;
  static constexpr int kMostReadsAfterPoorGather = 4096;

  // Starts the thread at once; `device` and `control` must outlive it.
  // `portName` names the port to the control's tap.
  RS232RXThread(const SerialDevice& device, ReceiveControl& control,
                std::string portName = std::string());
  ~RS232RXThread();
  RS232RXThread(const RS232RXThread&) = delete;
  RS232RXThread& operator=(const RS232RXThread&) = delete;

  void SetChunkSize(int n) { control_.SetChunkSize(n); }
  int GetChunkSize() const { return control_.ChunkSize(); }
  void RequestStop();
  // True once the loop has ended (stop requested, or the port failed).
  bool Finished() const { return finished_.load(); }

 private:
  void Execute();
  void ShowReadError(const std::string& text);

  const SerialDevice& device_;
  ReceiveControl& control_;
  const std::string portName_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
