#include "serial/receive_control.h"

#include <algorithm>

void ReceiveControl::SetChunkSize(int n) {
  chunkSize_.store(std::clamp(n, 1, kMaxChunk));
  Wake();
}

void ReceiveControl::SetHook(ReceiveHook hook) {
  hook_.store(hook);
  Wake();
}
