// What a port's receive thread reads at every pass: the chunk size and the
// hook, each an atomic replaced whole, plus the waker that tells a waiting
// thread to look at them again.
//
// SerialComms owns one ReceiveControl for its whole life and hands it to
// every receive thread it starts, so the chunk size and hook carry over
// from one thread to the next without copying. Setters may be called from
// any thread, also from inside the hook.
#pragma once

#include <atomic>

#include "serial/receive_hook.h"
#include "serial/serial_waker.h"

class PortTap;

class ReceiveControl {
 public:
  static constexpr int kMaxChunk = 99;  // the receive buffer is 100 bytes

  ReceiveControl() = default;
  ReceiveControl(const ReceiveControl&) = delete;
  ReceiveControl& operator=(const ReceiveControl&) = delete;

  // Clamped to 1 … kMaxChunk, so a delivery always fits the buffer.
  void SetChunkSize(int n);
  int ChunkSize() const { return chunkSize_.load(); }
  void SetHook(ReceiveHook hook);
  ReceiveHook Hook() const { return hook_.load(); }
  // Sees every batch read, and a lost line; may be null. It must outlive the port.
  void SetTap(PortTap* tap) { tap_.store(tap); }
  PortTap* Tap() const { return tap_.load(); }

  // Wakes the receive thread if it is waiting.
  void Wake() { waker_.Wake(); }
  SerialWaker& Waker() { return waker_; }

 private:
  std::atomic<int> chunkSize_{1};
  std::atomic<ReceiveHook> hook_{nullptr};
  std::atomic<PortTap*> tap_{nullptr};
  SerialWaker waker_;
};
