// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/receive_control.h"

#include <algorithm>

void ReceiveControl::SetChunkSize(int n) {
  // Below 1 becomes 1, above kMaxChunk becomes 99; Wake makes the thread read it.
  chunkSize_.store(std::clamp(n, 1, kMaxChunk));
  Wake();
}

void ReceiveControl::SetHook(ReceiveHook hook) {
  hook_.store(hook);
  Wake();
}

namespace {

// Per thread, so each receive thread finds only its own control.
thread_local const ReceiveControl* tServed = nullptr;  // the control this receive thread serves

}  // namespace

void ReceiveControl::ServeOnThisThread() const { tServed = this; }

void* ReceiveControl::DeliveringContext() { return tServed ? tServed->HookContext() : nullptr; }
