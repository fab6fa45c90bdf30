// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythms a module is driven at: the window's timers tick at them, a
// program without a window (ModuleLink) drives its core at the same ones,
// and the programmer's reads and the command line's default write pace
// follow them. A module is used to these; change them here only.
#pragma once

namespace rhythm {

// A waiting command's watchdog tick; ModuleCore::kWaitingTicks of them
// abandon a command that draws no answer (Timer2).
constexpr int kWatchdogMs = 50;
// From a command to a transmit-only module to its "ACK" (TS_CMD_Timer).
constexpr int kDelayedAckMs = 60;
// The read-all loop's step ("Read All"), and its quick one.
constexpr int kReadAllMs = 50;
constexpr int kQuickReadAllMs = 10;
// The write job's step, one byte a tick (Timer3).
constexpr int kWriteJobMs = 60;
// The blind write job's step for a transmit-only module (Timer6).
constexpr int kBlindWriteMs = 150;

}  // namespace rhythm
