// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/rs232_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "common/message_boxes.h"
#include "common/read_time.h"
#include "serial/port_tap.h"
#include "serial/serial_device.h"
#include "serial/serial_trace.h"

RS232RXThread::RS232RXThread(const SerialDevice& device, ReceiveControl& control,
                             std::string portName)
    : device_(device),
      control_(control),
      portName_(std::move(portName)),
      thread_([this] { Execute(); }) {}

RS232RXThread::~RS232RXThread() {
  RequestStop();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // destroyed from its own hook: it leaves its loop on return
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

void RS232RXThread::RequestStop() {
  terminated_.store(true);
  control_.Wake();
}

void RS232RXThread::Execute() {
  char buffer[ReceiveControl::kMaxChunk + 1];
  // Bytes taken from the driver but not yet delivered: pending[start, start + have).
  // Deliveries move `start` on; the rest moves to the front only before the
  // next read, so a stream of one-byte chunks costs no shift per byte.
  char pending[4096];
  size_t start = 0;
  size_t have = 0;
  // Whether the last read was a small one close after the one before,
  // whether the thread has let the driver gather since, and how many reads
  // are still to go without gathering after gathers that brought little.
  bool streaming = false;
  bool gathered = false;
  int readsWithoutGathering = 0;
  int pause = kReadsAfterPoorGather;
  auto lastRead = std::chrono::steady_clock::time_point{};
  control_.ServeOnThisThread();

  while (!terminated_.load()) {
    const ReceiveHook hook = control_.Hook();
    const size_t chunk = static_cast<size_t>(control_.ChunkSize());
    if (hook && have >= chunk) {
      std::memcpy(buffer, pending + start, chunk);
      buffer[chunk] = 0;
      have -= chunk;
      start = have == 0 ? 0 : start + chunk;
      if (terminated_.load()) break;
      ReadTime::SetFollowing(have);
      hook(buffer, static_cast<int>(chunk));
      continue;
    }

    // Listen for data only when a hook can take it: without one the bytes
    // stay in the driver's queue. Hang-up and errors are reported either way.
    const bool wantData = hook && have < sizeof pending;
    std::string error;
    if (wantData && streaming && !gathered) {
      gathered = true;
      if (device_.Wait(SerialDevice::WaitFor::Failure, &control_.Waker(), kGatherMs, &error) ==
          SerialDevice::WaitResult::Failed) {
        ShowReadError(error);
        break;
      }
      continue;  // the control may have changed meanwhile
    }
    const SerialDevice::WaitResult ready =
        device_.Wait(wantData ? SerialDevice::WaitFor::Input : SerialDevice::WaitFor::Failure,
                     &control_.Waker(), -1, &error);
    if (ready == SerialDevice::WaitResult::Failed) {
      ShowReadError(error);
      break;
    }
    if (ready != SerialDevice::WaitResult::Ready) continue;  // woken: look at the control again
    if (start > 0) {  // fewer than a chunk's bytes wait: they go to the front
      std::memmove(pending, pending + start, have);
      start = 0;
    }
    const long n = device_.Read(pending + have, sizeof pending - have, &error);
    if (n < 0) {
      ShowReadError(error);
      break;
    }
    if (n > 0) {
      ReadTime::Stamp();  // the time of these bytes, for the hook (read_time.h)
      const auto now = std::chrono::steady_clock::now();
      if (gathered && n < kWorthGathering) {
        readsWithoutGathering = pause;
        pause = std::min(2 * pause, kMostReadsAfterPoorGather);
      } else if (gathered) {
        pause = kReadsAfterPoorGather;
      } else if (readsWithoutGathering > 0) {
        --readsWithoutGathering;
      }
      streaming = readsWithoutGathering == 0 && n < kSmallRead &&
                  now - lastRead < std::chrono::microseconds(kStreamGapUs);
      gathered = false;
      lastRead = now;
    }
    if (PortTap* tap = control_.Tap(); tap && n > 0) {
      tap->Received(portName_, pending + have, static_cast<size_t>(n));
    }
    have += static_cast<size_t>(n);
  }
  finished_.store(true);
}

void RS232RXThread::ShowReadError(const std::string& text) {
  qCDebug(lcSerial, "receive thread stops: %s", text.c_str());
  if (terminated_.load()) return;  // closing the port is not a failure
  PortTap* tap = control_.Tap();
  if (tap) tap->Event(portName_, PortEvent::LineLost, text);
  if (tap && tap->TellsLineLoss()) return;
  Boxes().Show("Error", text, BoxIcon::Information, BoxButtons::Ok);
}
