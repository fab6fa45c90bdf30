// SPDX-License-Identifier: GPL-3.0-or-later
// Measurements in fresh processes: start-up time and peak memory of the
// program with stored settings (bench_startup_program, linked as daxo-eval
// is), beside a bare Qt window and a minimal window with text (a label, a
// line edit and a list; bench_startup_reference, linked with Qt Widgets
// alone), on the offscreen platform and on an X server (Xvfb) when one can
// be started; and the memory that text logged into the activity log costs.
//
// A start-up child takes the parent's clock reading at the spawn and
// reports how long it took to its first shown and painted window.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/eval_application.h"
#include "main/log_view.h"
#include "main/tform1.h"
#include "measures.h"
#include "ui_tform1.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLogMemoryFlag = "--log-memory-child";
constexpr int kXvfbDisplay = 97;

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

std::string PlatformPrefix(StartupDisplay display) {
  if (display == StartupDisplay::Offscreen) return "env QT_QPA_PLATFORM=offscreen ";
  return "env QT_QPA_PLATFORM=xcb DISPLAY=:" + std::to_string(kXvfbDisplay) + " ";
}

// One start of a child (its command without the clock reading): its time
// to the first painted window and its peak memory.
std::pair<double, double> SpawnOnce(const std::string& start, StartupDisplay display) {
  const std::string command = PlatformPrefix(display) + start + " " + std::to_string(Now());
  FILE* child = ::popen(command.c_str(), "r");
  double t = 0;
  long peak = 0;
  const bool read = child && std::fscanf(child, "%lf %ld", &t, &peak) == 2;
  if (child) ::pclose(child);
  if (!read) {
    std::fprintf(stderr, "bench_report: the start-up child failed: %s\n", start.c_str());
    std::exit(1);
  }
  return {t, static_cast<double>(peak)};
}

StartupFigures Median(std::vector<double> ms, std::vector<double> kib) {
  std::sort(ms.begin(), ms.end());
  std::sort(kib.begin(), kib.end());
  return {ms[ms.size() / 2], kib[kib.size() / 2]};
}

double ResidentMiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double CpuSeconds() {
  struct timespec t;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The child: log lines as the activity log shows received text, `megabytes`
// of them into the window's log (time stamps shown if `stamps`); prints
// resident MiB at the start, after the first MB and at the end, the
// processor seconds of the first and the last MB, then the milliseconds of
// scrolling from the top to the end and of a Find that goes round.
int LogMemoryChild(int argc, char** argv, int megabytes, bool stamps) {
  EvalApplication app(argc, argv);
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  LogView& log = *form.ui->Memo2;
  log.ShowTimeStamps(stamps);
  std::string block;
  for (int i = 0; block.size() < 1000000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "RECEIVED:\tTavimo Evaluation Test %010d\r\n", i);
    block += line;
  }
  block.resize(1000000);  // exactly 1 MB a step
  const double start = ResidentMiB();
  double first = 0, firstCpu = 0, lastCpu = 0;
  for (int mb = 1; mb <= megabytes; ++mb) {
    const double cpu = CpuSeconds();
    // Whole entries of about 4 KB, as the log shows a steady stream.
    for (size_t at = 0; at < block.size();) {
      size_t end = block.find('\n', std::min(block.size(), at + 4000));
      end = end == std::string::npos ? block.size() : end + 1;
      log.Append(block.substr(at, end - at));
      at = end;
    }
    QCoreApplication::processEvents();
    const double spent = CpuSeconds() - cpu;
    if (mb == 1) {
      first = ResidentMiB();
      firstCpu = spent;
    }
    lastCpu = spent;
  }
  const double end = ResidentMiB();
  // From the top to the end: the scroll range, the last page laid out and painted.
  log.verticalScrollBar()->setValue(0);
  log.LayOutNow();
  log.viewport()->repaint();
  const double scroll0 = CpuSeconds();
  log.MoveCaretToEnd();
  log.LayOutNow();
  log.viewport()->repaint();
  const double scrollMs = (CpuSeconds() - scroll0) * 1e3;
  log.Select(log.Text().size() / 2, log.Text().size() / 2);
  const double find0 = CpuSeconds();
  log.FindAround(QStringLiteral("Module Lost"), false);
  const double findMs = (CpuSeconds() - find0) * 1e3;
  std::printf("%f %f %f %f %f %f %f\n", start, first, end, firstCpu, lastCpu, scrollMs, findMs);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

StartupSet Startups(StartupDisplay display, int runs) {
  const std::string children[] = {DAXO_STARTUP_PROGRAM,
                                  std::string(DAXO_STARTUP_REFERENCE) + " bare",
                                  std::string(DAXO_STARTUP_REFERENCE) + " text"};
  std::vector<double> ms[3], kib[3];
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 3; ++k) {
      const auto [t, peak] = SpawnOnce(children[k], display);
      ms[k].push_back(t);
      kib[k].push_back(peak);
    }
  }
  return {Median(ms[0], kib[0]), Median(ms[1], kib[1]), Median(ms[2], kib[2])};
}

XvfbServer::XvfbServer() {
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(kXvfbDisplay);
  if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    const std::string display = ":" + std::to_string(kXvfbDisplay);
    ::execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0",
            "1280x1024x24", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  // Ready when its socket is there (at most 5 s).
  for (int i = 0; i < 500 && pid_ > 0; ++i) {
    struct stat st;
    if (::stat(socket.c_str(), &st) == 0) {
      running_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

LogMemoryFigures LogMemory(const std::string& self, int megabytes, bool stamps) {
  const std::string command = PlatformPrefix(StartupDisplay::Offscreen) + self + " " +
                              kLogMemoryFlag + " " + std::to_string(megabytes) +
                              (stamps ? " stamps" : " plain");
  FILE* child = ::popen(command.c_str(), "r");
  LogMemoryFigures f;
  f.megabytes = megabytes;
  f.stamps = stamps;
  const bool read = child && std::fscanf(child, "%lf %lf %lf %lf %lf %lf %lf", &f.startMiB,
                                         &f.firstMiB, &f.endMiB, &f.firstCpuSeconds,
                                         &f.lastCpuSeconds, &f.scrollToEndMs, &f.findAbsentMs) == 7;
  if (child) ::pclose(child);
  if (!read) {
    std::fprintf(stderr, "bench_report: the log memory child failed\n");
    std::exit(1);
  }
  return f;
}

bool RunStartupChild(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kLogMemoryFlag) == 0) {
    return LogMemoryChild(argc, argv, std::max(2, std::atoi(argv[2])),
                          std::strcmp(argv[3], "stamps") == 0) == 0;
  }
  return false;
}
