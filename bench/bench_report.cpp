// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark report: every measurement in one run, each beside its
// reference, printed as one table with the date and the machine.
//
// Usage: bench_report [--samples N] [--idle-seconds S] [--startup-runs N] [--log-mb N]
//                     [--stream-seconds S] [--fast-seconds S] [--startup-only 1]
//                     [--streams-only 1]
// Takes about eight minutes.
#include <sys/utsname.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "app/eval_application.h"
#include "measures.h"
#include "stored_port.h"
#include "virtual_module.h"

namespace {

// Builds the path from the /proc/self/exe link with the length readlink returned, because readlink
// adds no terminating NUL; one byte of the buffer is kept spare. On failure (n <= 0) it returns an
// empty string. LogMemory starts its fresh processes from this path.
std::string SelfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Takes the text after ": " on the first "model name" line of /proc/cpuinfo, or "unknown
// processor" when there is no such line. It adds the number of online processors and the kernel's
// name and release from uname, for the line under the report's title.
std::string Machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  struct utsname name;
  ::uname(&name);
  return model + ", " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " +
         name.sysname + " " + name.release;
}

// Prints one table line. The column widths here must match the header and the dashed rule that
// main prints. A ratio of 0 or less prints "-", so callers pass 0 when a measure has no reference;
// 1.0523 prints as "1.052".
void Row(const std::string& measure, const std::string& ours, const std::string& reference,
         double ratio, const char* target) {
  char ratioText[32] = "-";
  if (ratio > 0) std::snprintf(ratioText, sizeof ratioText, "%.3f", ratio);
  std::printf("| %-52s | %16s | %28s | %7s | %8s |\n", measure.c_str(), ours.c_str(),
              reference.c_str(), ratioText, target);
}

// Fills a 96-byte buffer, so longer results are cut to 95 characters. The values pass straight to
// snprintf, so they must match the conversions in `format`.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Pairs a display's name, a string literal from main's list of displays, with the start-up figures
// measured on it.
struct StartupRow {
  const char* display;
  StartupSet figures;
};

// The start-up rows: the program against a minimal window with text and a
// bare window, on each display measured.
void StartupRows(const std::vector<StartupRow>& startups) {
  // Each display gets three rows: start-up time against the window with text, against the bare
  // window, and peak memory against the window with text. Memory is shown in MiB as peakKiB /
  // 1024, so 51200 KiB prints "50.0 MiB".
  for (const StartupRow& row : startups) {
    Row(Format("start-up to the first painted main window, %s", row.display),
        Format("%.1f ms", row.figures.program.milliseconds),
        Format("%.1f ms window with text", row.figures.minimalText.milliseconds),
        row.figures.program.milliseconds / row.figures.minimalText.milliseconds, "<= 1.1");
    Row(Format("  the same beside a bare window, %s", row.display),
        Format("%.1f ms", row.figures.program.milliseconds),
        Format("%.1f ms bare Qt window", row.figures.minimal.milliseconds),
        row.figures.program.milliseconds / row.figures.minimal.milliseconds, "-");
    Row(Format("peak memory at that point, %s", row.display),
        Format("%.1f MiB", row.figures.program.peakKiB / 1024),
        Format("%.1f MiB window with text", row.figures.minimalText.peakKiB / 1024),
        row.figures.program.peakKiB / row.figures.minimalText.peakKiB, "-");
  }
}

// The stream measures leave a reference at 0 when its tool is not installed, so any value not
// above 0 reads "not installed".
std::string ReferenceText(double seconds, const char* what) {
  return seconds > 0 ? Format("%.3f s %s", seconds, what) : std::string("not installed");
}

// Returns 0 for a missing reference, which Row prints as "-".
double Ratio(double ours, double reference) { return reference > 0 ? ours / reference : 0; }

// The receive path, Find and idling, each beside its reference.
void StreamRows(const StreamCost& megabyte, const StreamCost& steady, int steadySeconds,
                const StreamCost& fast, int fastSeconds, const FindFigures& find,
                const IdleFigures& idle) {
  Row("receiving and showing 1 MB of text, CPU", Format("%.3f s", megabyte.oursSeconds),
      ReferenceText(megabyte.referenceSeconds, "picocom in xterm"),
      Ratio(megabyte.oursSeconds, megabyte.referenceSeconds), "<= 1");
  Row("  the same beside cutecom", Format("%.3f s", megabyte.oursSeconds),
      ReferenceText(megabyte.cutecomSeconds, "cutecom"),
      Ratio(megabyte.oursSeconds, megabyte.cutecomSeconds), "<= 0.7");
  // Percent of one core is 100 times the processor seconds over the stream's length: 0.4 s over 20
  // s gives "2.00 %". The reference text is built here rather than by ReferenceText, because it
  // shows percent rather than seconds.
  Row("steady 11.5 kB/s stream, CPU of one core",
      Format("%.2f %%", 100 * steady.oursSeconds / steadySeconds),
      steady.referenceSeconds > 0
          ? Format("%.2f %% picocom in xterm", 100 * steady.referenceSeconds / steadySeconds)
          : std::string("not installed"),
      Ratio(steady.oursSeconds, steady.referenceSeconds), "<= 1");
  Row("  the same beside cutecom", Format("%.2f %%", 100 * steady.oursSeconds / steadySeconds),
      steady.cutecomSeconds > 0
          ? Format("%.2f %% cutecom", 100 * steady.cutecomSeconds / steadySeconds)
          : std::string("not installed"),
      Ratio(steady.oursSeconds, steady.cutecomSeconds), "-");
  Row(Format("steady 1 MB/s stream for %d s, CPU of one core", fastSeconds),
      Format("%.2f %%", 100 * fast.oursSeconds / fastSeconds),
      fast.referenceSeconds > 0
          ? Format("%.2f %% picocom in xterm", 100 * fast.referenceSeconds / fastSeconds)
          : std::string("not installed"),
      Ratio(fast.oursSeconds, fast.referenceSeconds), "<= 1");
  Row("  the same beside cutecom", Format("%.2f %%", 100 * fast.oursSeconds / fastSeconds),
      fast.cutecomSeconds > 0 ? Format("%.2f %% cutecom", 100 * fast.cutecomSeconds / fastSeconds)
                              : std::string("not installed"),
      Ratio(fast.oursSeconds, fast.cutecomSeconds), "<= 1");
  // No reference exists for the delay, so the ratio is 0 and its column shows "-".
  Row("  worst event-loop delay meanwhile", Format("%.1f ms", fast.worstDelayMs), "-", 0,
      "<= 100 ms");
  Row(Format("Find in a %d MB log, a text that is not there, CPU", find.megabytes),
      Format("%.1f ms", find.absentMs), "-", 0, "< 50 ms");
  Row(Format("Find in a %d MB log, a text near the selection, CPU", find.megabytes),
      Format("%.3f ms", find.nearMs), "-", 0, "< 20 ms");
  Row("idle window with its port open, CPU of one core", Format("%.3f %%", idle.percentOfOneCore),
      "-", 0, "0.00 %");
  Row("idle window with its port open, wake-ups", Format("%.2f /s", idle.wakeupsPerSecond), "-", 0,
      "0 /s");
}

// The receive thread's latency beside a bare poll/read loop, and a command's
// round trip beside its wire time.
void LatencyRows(const LatencyStats& bare, const LatencyStats& hook, const RoundTrip& roundTrip) {
  // Hook over bare loop: a 30 us median against 20 us gives 1.500, within the target of 2.
  Row("receive latency, pty write to hook (median)", Format("%.1f us", hook.medianUs),
      Format("%.1f us bare poll/read loop", bare.medianUs), hook.medianUs / bare.medianUs, "<= 2");
  Row("receive latency, pty write to hook (p99)", Format("%.1f us", hook.p99Us),
      Format("%.1f us bare poll/read loop", bare.p99Us), hook.p99Us / bare.p99Us, "<= 2");
  // The round trip's median over the byte times on its critical path at 19200 baud.
  Row("command round trip to \"SENT: ACK\", 19200 baud", Format("%.2f ms", roundTrip.medianMs),
      Format("%.2f ms wire time", roundTrip.wireMs), roundTrip.medianMs / roundTrip.wireMs,
      "<= 1.10");
}

// One stream written a byte at a time beside the same in 4 KiB pieces.
void PieceRows(const PieceCost& pieces) {
  // The single-byte figure is compared with our own 4 KiB pieces, which always have a value. Then
  // it is compared with the two references, which may be missing.
  const double single = pieces.single.oursSeconds;
  Row("1 MB at 200 kB/s written a byte at a time, CPU", Format("%.3f s", single),
      Format("%.3f s in 4 KiB pieces", pieces.chunkSeconds), single / pieces.chunkSeconds, "<= 1");
  Row("  the same beside picocom in xterm, a byte at a time", Format("%.3f s", single),
      ReferenceText(pieces.single.referenceSeconds, "picocom in xterm"),
      Ratio(single, pieces.single.referenceSeconds), "-");
  Row("  the same beside cutecom, a byte at a time", Format("%.3f s", single),
      ReferenceText(pieces.single.cutecomSeconds, "cutecom"),
      Ratio(single, pieces.single.cutecomSeconds), "-");
}

// Four modules at once over one module. It is shared by the --station-only mode and the full
// report.
void StationRow(const CliStationFigures& station) {
  Row("daxo-cli apply, 32 bytes verified, 4 modules at once", Format("%.3f s", station.manySeconds),
      Format("%.3f s one module", station.oneSeconds), station.manySeconds / station.oneSeconds,
      "<= 1.2");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The report starts itself again as start-up and log children. When the arguments name such a
  // child, its work is done inside this call and the process ends before any option is read.
  if (RunStartupChild(argc, argv)) return 0;
  int samples = 5000, idleSeconds = 10, startupRuns = 21, logMegabytes = 100;
  int streamSeconds = 20, fastSeconds = 60;
  bool startupOnly = false, streamsOnly = false, stationOnly = false, piecesOnly = false,
       latencyOnly = false;
  // Options come in name-value pairs. A trailing name without a value is ignored, and unknown
  // names are skipped. atoi gives 0 for text that is not a number, and the floors then apply:
  // "--samples 50" becomes 100. --log-mb has a floor of 2 because MiBPerMB divides by megabytes -
  // 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--samples")) samples = std::max(100, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--idle-seconds")) idleSeconds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--startup-runs")) startupRuns = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--startup-only")) startupOnly = std::atoi(argv[i + 1]) != 0;
    if (!std::strcmp(argv[i], "--log-mb")) logMegabytes = std::max(2, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--stream-seconds"))
      streamSeconds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--fast-seconds")) fastSeconds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--streams-only")) streamsOnly = std::atoi(argv[i + 1]) != 0;
    if (!std::strcmp(argv[i], "--station-only")) stationOnly = std::atoi(argv[i + 1]) != 0;
    if (!std::strcmp(argv[i], "--pieces-only")) piecesOnly = std::atoi(argv[i + 1]) != 0;
    if (!std::strcmp(argv[i], "--latency-only")) latencyOnly = std::atoi(argv[i + 1]) != 0;
  }
  // The single-section modes are tested in this order and the first one set wins. Each prints only
  // its rows, with no date line or header.
  if (latencyOnly) {
    // The window measurements need the application object to exist, so it is made first. The
    // station mode runs daxo-cli processes only and makes none.
    EvalApplication app(argc, argv);
    LatencyRows(BareLoopLatency(samples), HookLatency(samples), CommandRoundTrip(19200, 50));
    return 0;
  }
  if (piecesOnly) {
    EvalApplication app(argc, argv);
    // The X server lives until this scope ends, so it covers the whole measurement.
    const XvfbServer xvfb;  // for the reference terminal
    PieceRows(SingleBytesBesideChunks());
    return 0;
  }
  if (stationOnly) {
    const CliStationFigures station = CliStationApply(19200, 4, 3);
    StationRow(station);
    return 0;
  }
  if (streamsOnly) {
    EvalApplication app(argc, argv);
    const XvfbServer xvfb;  // for the reference terminal
    StreamRows(ReceiveMegabyte(), SteadyStream(streamSeconds), streamSeconds,
               FastStream(fastSeconds), fastSeconds, FindInLog(logMegabytes),
               IdleWindow(idleSeconds));
    return 0;
  }

  std::vector<StartupRow> startups;
  StreamCost megabyte, steady, fast;
  PieceCost pieces;
  LogMemoryFigures logMemory, stampedLogMemory;
  {
    // Children start with the settings of an earlier run: this module as COM port.
    VirtualModule module;
    // The virtual module, the stored port and the X server live only inside this block. The
    // start-up and log children all run before this process makes its own application object.
    const StoredPort stored(module.PortPath());
    const XvfbServer xvfb;
    std::vector<std::pair<const char*, StartupDisplay>> displays = {
        {"offscreen", StartupDisplay::Offscreen}};
    // Xvfb start-up rows are measured only when the server actually started. Offscreen rows are
    // always measured.
    if (xvfb.Running()) displays.push_back({"Xvfb", StartupDisplay::Xvfb});
    for (const auto& [name, display] : displays) {
      const StartupRow row{name, Startups(display, startupRuns)};
      startups.push_back(row);
    }
    // --startup-only still measures every display before printing; it skips only what follows.
    if (startupOnly) {
      StartupRows(startups);
      return 0;
    }
    // The same log measurement runs twice, without and then with time stamps, each in a fresh
    // process of this program.
    logMemory = LogMemory(SelfPath(), logMegabytes, false);
    stampedLogMemory = LogMemory(SelfPath(), logMegabytes, true);
  }
  EvalApplication app(argc, argv);
  {
    // The reference terminals need this X server only for the four stream measures. It is gone
    // before Find and the rest run.
    const XvfbServer xvfb;  // for the reference terminal
    megabyte = ReceiveMegabyte();
    steady = SteadyStream(streamSeconds);
    fast = FastStream(fastSeconds);
    pieces = SingleBytesBesideChunks();
  }
  const FindFigures find = FindInLog(logMegabytes);
  const LatencyStats bare = BareLoopLatency(samples);
  const LatencyStats hook = HookLatency(samples);
  const IdleFigures idle = IdleWindow(idleSeconds);
  const RoundTrip roundTrip = CommandRoundTrip(19200, 50);
  // Unpaced runs (baud 0) come first, then the runs paced at 19200 are appended; each gets its own
  // row.
  std::vector<ScheduledRun> jobs = MemoryJobs(0);
  for (const ScheduledRun& run : MemoryJobs(19200)) jobs.push_back(run);
  const CalculatorFigures calc = MeasureCalculator();
  const ReceiveWindowCost receiveWindow = ReceiveWindowCostPerText(50, 50);
  const AppendCost append = AppendCostPerByte(4);
  const CliReadFigures cliRead = CliReadMemory(19200, 3);
  const CliStationFigures station = CliStationApply(19200, 4, 3);
  const double floodDelayMs = FloodEventLoopDelayMs(30);

  // Every figure is measured before anything is printed, so the table comes out in one block, in
  // an order unlike the order of measuring.
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  std::printf("Measured %s on %s\n\n", date, Machine().c_str());
  std::printf("| %-52s | %16s | %28s | %7s | %8s |\n", "measure", "ours", "reference", "ratio",
              "target");
  // Each dash run is its column's width plus the two padding spaces Row puts around it: 52 + 2 =
  // 54, and so on.
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(18, '-').c_str(),
              std::string(30, '-').c_str(), std::string(9, '-').c_str(),
              std::string(10, '-').c_str());
  LatencyRows(bare, hook, roundTrip);
  StreamRows(megabyte, steady, streamSeconds, fast, fastSeconds, find, idle);
  // Each job's time over its timer schedule, with a target of 1.05.
  for (const ScheduledRun& run : jobs) {
    Row(run.name, Format("%.3f s", run.seconds),
        Format("%.3f s timer schedule", run.scheduleSeconds), run.seconds / run.scheduleSeconds,
        "<= 1.05");
  }
  Row("daxo-cli read-memory, 256 bytes, 19200 baud", Format("%.3f s", cliRead.seconds),
      Format("%.3f s wire time", cliRead.wireSeconds), cliRead.seconds / cliRead.wireSeconds,
      "<= 1.15");
  StationRow(station);
  Row("worst event-loop delay, 30 s flood with commands and a write job",
      Format("%.0f ms", floodDelayMs), "-", 0, "<= 100 ms");
  Row(Format("receive window, CPU per text, %.0f MiB in it", receiveWindow.fullMiB),
      Format("%.2f ms", receiveWindow.fullMs),
      Format("%.2f ms, the window empty", receiveWindow.emptyMs),
      receiveWindow.fullMs / receiveWindow.emptyMs, "<= 1.5");
  PieceRows(pieces);
  Row("log that follows its end, CPU per byte appended singly", Format("%.1f ns", append.singleNs),
      Format("%.1f ns in 4 KiB chunks", append.chunkNs), append.singleNs / append.chunkNs, "-");
  Row("Calculate (433.92 MHz, offset 0.07, optimised)", Format("%.0f calls/s", calc.callsPerSecond),
      "-", 0, "-");
  Row("channel scan workload, 500 requests", Format("%.0f us", calc.scanMicroseconds), "-", 0, "-");
  StartupRows(startups);
  for (const LogMemoryFigures* log : {&logMemory, &stampedLogMemory}) {
    const char* stamps = log->stamps ? ", time stamps on" : "";
    // MiBPerMB is (end - first) / (megabytes - 1). For 100 MB growing from 60 to 180 MiB, that is
    // 120 / 99, about 1.21, so it passes without stamps (1.2 is the target's limit? no: 1.21
    // exceeds 1.2) and passes the 1.3 limit with stamps.
    Row(Format("activity log, memory per MB logged (%d MB%s)", log->megabytes, stamps),
        Format("%.2f MiB", log->MiBPerMB()),
        Format("%.0f MiB at start, %.0f at the end", log->startMiB, log->endMiB), 0,
        log->stamps ? "<= 1.3 MiB" : "<= 1.2 MiB");
    // The last MB's processor time over the first MB's; the target column reads "flat".
    Row(Format("activity log, CPU for the last MB logged%s", stamps),
        Format("%.3f s", log->lastCpuSeconds),
        Format("%.3f s for the first MB", log->firstCpuSeconds),
        log->lastCpuSeconds / log->firstCpuSeconds, "flat");
    Row(Format("activity log of %d MB%s, scroll to the end, CPU", log->megabytes, stamps),
        Format("%.1f ms", log->scrollToEndMs), "-", 0, "< 50 ms");
    Row(Format("activity log of %d MB%s, Find that goes round, CPU", log->megabytes, stamps),
        Format("%.1f ms", log->findAbsentMs), "-", 0, "-");
  }
  return 0;
}
