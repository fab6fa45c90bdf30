// SPDX-License-Identifier: GPL-3.0-or-later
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
  // What the hook needs to find its owner (a transaction state, a link):
  // set before the hook, read by the hook through DeliveringContext().
  void SetHookContext(void* context) { hookContext_.store(context); }
  void* HookContext() const { return hookContext_.load(); }

  // Called by a receive thread before its first delivery: from then on,
  // DeliveringContext() on that thread answers this control's context.
  void ServeOnThisThread() const;
  // On a receive thread: the hook context of the port it serves; elsewhere
  // (the main thread, a thread serving no port) null. Several ports, each
  // with its own thread, so find their own owners through one plain hook.
  static void* DeliveringContext();

  // Wakes the receive thread if it is waiting.
  void Wake() { waker_.Wake(); }
  SerialWaker& Waker() { return waker_; }

 private:
  std::atomic<int> chunkSize_{1};
  std::atomic<ReceiveHook> hook_{nullptr};
  std::atomic<PortTap*> tap_{nullptr};
  std::atomic<void*> hookContext_{nullptr};
  SerialWaker waker_;
};
