// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <cstddef>

namespace ReadTime {

using Clock = std::chrono::steady_clock;

// The stamp of the calling thread's last read, or the clock's time now.
Clock::time_point Now();

// Called by a receive thread right after a read that got bytes.
void Stamp();

// How many bytes of its last read the calling receive thread still holds
// after the chunk it is delivering: a hook can tell a byte that came alone
// from one at the head of a burst. 0 on any other thread.
size_t Following();

// Called by a receive thread before it hands a chunk to its hook.
void SetFollowing(size_t bytes);

}  // namespace ReadTime
