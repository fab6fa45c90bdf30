#include "common/read_time.h"

namespace {

// Zero (the epoch) on every thread that has not read yet.
thread_local ReadTime::Clock::time_point tStamp{};

}  // namespace

ReadTime::Clock::time_point ReadTime::Now() {
  return tStamp == Clock::time_point{} ? Clock::now() : tStamp;
}

void ReadTime::Stamp() { tStamp = Clock::now(); }
