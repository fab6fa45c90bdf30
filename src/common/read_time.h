// ReadTime: when the calling receive thread last read bytes from its port.
//
// A receive thread stamps the time once per read; a hook that it then calls
// for each chunk of that read asks ReadTime::Now() instead of the clock, so
// that a stream of single-byte chunks costs one clock reading per read, not
// one per byte. On any other thread (or before a receive thread's first
// read) Now() reads the clock.
//
// Threading: the stamp is the calling thread's own (thread_local); nothing
// is shared.
#pragma once

#include <chrono>

namespace ReadTime {

using Clock = std::chrono::steady_clock;

// The stamp of the calling thread's last read, or the clock's time now.
Clock::time_point Now();

// Called by a receive thread right after a read that got bytes.
void Stamp();

}  // namespace ReadTime
