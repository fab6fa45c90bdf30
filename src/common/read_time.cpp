// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/read_time.h"

namespace {

// Zero (the epoch) on every thread that has not read yet.
thread_local ReadTime::Clock::time_point tStamp{};
thread_local size_t tFollowing = 0;

}  // namespace

ReadTime::Clock::time_point ReadTime::Now() {
  return tStamp == Clock::time_point{} ? Clock::now() : tStamp;
}

void ReadTime::Stamp() { tStamp = Clock::now(); }

size_t ReadTime::Following() { return tFollowing; }

void ReadTime::SetFollowing(size_t bytes) { tFollowing = bytes; }
