// SPDX-License-Identifier: GPL-3.0-or-later
// The measurements of the benchmark report. Each returns its figure and,
// where one exists, the reference it is compared with, measured in the
// same run. The window measurements need the application object to exist.
#pragma once

#include <string>
#include <vector>

struct LatencyStats {
  double medianUs = 0;
  double p99Us = 0;
};

// Pty write to the call of a port's receive hook, and the same for a bare
// poll/read loop on a pty.
LatencyStats HookLatency(int samples);
LatencyStats BareLoopLatency(int samples);

struct IdleFigures {
  double percentOfOneCore = 0;
  double wakeupsPerSecond = 0;  // the process's voluntary context switches
};
// daxo-eval in a process of its own, its stored port open and idle:
// processor time in percent of one core, and how often a thread of it wakes
// (-1 when it did not open the port).
IdleFigures IdleWindow(int seconds);

struct ScheduledRun {
  std::string name;
  double seconds = 0;
  double scheduleSeconds = 0;
};

// Read-all with 50 ms and 10 ms ticks and a 120-byte write job against the
// virtual module (paced at `baud`, 0 for unpaced), beside their schedule.
std::vector<ScheduledRun> MemoryJobs(int baud);

struct RoundTrip {
  double medianMs = 0;
  double wireMs = 0;  // the byte times on the exchange's critical path
};

// One command sent with SendCommand until its "SENT:\t\tACK" line shows in
// the activity log, with the virtual module paced at `baud`.
RoundTrip CommandRoundTrip(int baud, int samples);

struct CliReadFigures {
  double seconds = 0;      // daxo-cli read-memory of 256 bytes, process start to exit (median)
  double wireSeconds = 0;  // the byte times of its exchanges, one after another
};
CliReadFigures CliReadMemory(int baud, int runs);

struct CliStationFigures {
  double manySeconds = 0;  // daxo-cli apply on `modules` modules at once (median)
  double oneSeconds = 0;   // the same on one module
};
// A profile of 32 bytes applied (written and read back) by one daxo-cli
// run on `modules` virtual modules paced at `baud`, beside one module.
CliStationFigures CliStationApply(int baud, int modules, int runs);

struct ReceiveWindowCost {
  double emptyMs = 0;  // processor time per received text, the receive window empty
  double fullMs = 0;   // the same with `fullMiB` of text in it
  double fullMiB = 0;
};

// Communication Mode without echo: texts from the module shown in the
// receive window, the window empty and then holding `fillMiB` of text.
ReceiveWindowCost ReceiveWindowCostPerText(double fillMiB, int texts);

struct AppendCost {
  double singleNs = 0;  // processor time per byte appended one byte at a time
  double chunkNs = 0;   // the same appended in 4 KiB chunks
};
// `megabytes` of log lines into a shown log that follows its end, one byte
// at a time and in 4 KiB chunks, the event loop running after each 4 KiB.
AppendCost AppendCostPerByte(int megabytes);

struct CalculatorFigures {
  double callsPerSecond = 0;
  double scanMicroseconds = 0;  // 500 requests from 433.3 MHz in 1 kHz steps
};
CalculatorFigures MeasureCalculator();

// The main thread's worst answer (a 10 ms timer's lateness, in ms) while
// random bytes flood in from the line at about 20 kB/s for `seconds`, a
// command goes every 200 ms and the frequency reset's write job runs.
double FloodEventLoopDelayMs(int seconds);

struct StartupFigures {
  double milliseconds = 0;  // process start to the first shown window (median)
  double peakKiB = 0;       // peak resident memory by then
};

enum class StartupDisplay { Offscreen, Xvfb };

struct StartupSet {
  StartupFigures program, minimal, minimalText;
};

// Start-up of the program with stored settings, of a bare Qt window and of a
// minimal window with text (the toolkit's floors), each in fresh processes
// of `self`, on the offscreen platform or on the X server of an XvfbServer.
// The three start in turn, so that a busy spell of the machine falls on all.
StartupSet Startups(StartupDisplay display, int runs);

// An X server for the start-up children while it lives, when Xvfb is installed.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  bool Running() const { return running_; }

 private:
  int pid_ = -1;
  bool running_ = false;
};

struct LogMemoryFigures {
  int megabytes = 0;
  bool stamps = false;                             // time stamps shown
  double startMiB = 0, firstMiB = 0, endMiB = 0;   // resident: before, after 1 MB, at the end
  double firstCpuSeconds = 0, lastCpuSeconds = 0;  // processor time of the first and last MB
  double scrollToEndMs = 0;  // from the top to the end shown (layout and paint), processor time
  double findAbsentMs = 0;   // Find Next from the middle for a text that is nowhere

  // Growth per MB logged, from the first MB on.
  double MiBPerMB() const { return (endMiB - firstMiB) / (megabytes - 1); }
};
// The window's activity log given `megabytes` of received-text lines, with
// or without time stamps, in a fresh process of `self`.
LogMemoryFigures LogMemory(const std::string& self, int megabytes, bool stamps);

struct StreamCost {
  double oursSeconds = 0;       // processor time, the main window's receive window
  double referenceSeconds = 0;  // picocom in an xterm; 0 when they are not installed
  double cutecomSeconds = 0;    // cutecom; 0 when it (or xdotool) is not installed
  double wallSeconds = 0;
  double worstDelayMs = 0;  // the main thread's worst lateness meanwhile (event_loop_probe.h)
};
// 1 MB of text lines written as fast as the line takes them.
StreamCost ReceiveMegabyte();
// A steady 11.5 kB/s stream of text for `seconds`.
StreamCost SteadyStream(int seconds);
// A steady 1 MB/s stream of text for `seconds`.
StreamCost FastStream(int seconds);

struct PieceCost {
  StreamCost single;        // 1 MB written to the line a byte at a time, with the references
  double chunkSeconds = 0;  // ours, the same in 4 KiB pieces
};
// 1 MB at 200 kB/s into the receive window, written a byte at a time (and
// so to the references) and in 4 KiB pieces (ours only).
PieceCost SingleBytesBesideChunks();

struct FindFigures {
  int megabytes = 0;
  double absentMs = 0;  // Find Next from the middle, for a text that is nowhere (goes round)
  double nearMs = 0;    // Find Next for a text a line after the selection
};
FindFigures FindInLog(int megabytes);

// The child side: runs when the report is started with `args` naming one.
bool RunStartupChild(int argc, char** argv);
