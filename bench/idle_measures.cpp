// SPDX-License-Identifier: GPL-3.0-or-later
// The program idling with its port open, as a user starts it: daxo-eval in a
// process of its own (offscreen), with the settings of an earlier run that
// open a pseudo-terminal on which nothing arrives. Its threads' processor
// time and voluntary context switches are read from /proc over the wait,
// so that nothing the benchmark itself did counts.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "measures.h"
#include "process_files.h"
#include "pty.h"
#include "stored_port.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ThreadFigures {
  double cpuSeconds = 0;  // on a processor (schedstat's first field)
  long voluntarySwitches = 0;
};

// Each thread of the process by its id.
std::map<std::string, ThreadFigures> Threads(pid_t pid) {
  std::map<std::string, ThreadFigures> threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return threads;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    ThreadFigures figures;
    std::ifstream schedstat(task + "/schedstat");
    double ns = 0;
    if (schedstat >> ns) figures.cpuSeconds = ns / 1e9;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        figures.voluntarySwitches = std::stol(line.substr(line.find(':') + 1));
    }
    threads[entry->d_name] = figures;
  }
  ::closedir(dir);
  return threads;
}

// What the threads did between two readings. A thread that ended woke at
// least once to end (what it spent is gone with it); one that began counts
// whole.
ThreadFigures Between(const std::map<std::string, ThreadFigures>& before,
                      const std::map<std::string, ThreadFigures>& after) {
  ThreadFigures spent;
  for (const auto& [id, now] : after) {
    const auto was = before.find(id);
    const ThreadFigures then = was == before.end() ? ThreadFigures{} : was->second;
    spent.cpuSeconds += now.cpuSeconds - then.cpuSeconds;
    spent.voluntarySwitches += now.voluntarySwitches - then.voluntarySwitches;
  }
  for (const auto& [id, then] : before)
    if (!after.count(id)) spent.voluntarySwitches += 1;
  return spent;
}

}  // namespace

IdleFigures IdleWindow(int seconds) {
  Pty pty;
  const StoredPort stored(pty.SlavePath());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(DAXO_EVAL_PROGRAM, DAXO_EVAL_PROGRAM, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  IdleFigures figures{-1, -1};
  if (pid < 0) return figures;
  // Up to ten seconds for the window to open its port, then one for what
  // showing it set going to settle.
  bool open = false;
  for (int i = 0; i < 1000 && !open; ++i) {
    open = HoldsOpen(pid, pty.SlavePath());
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (open) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto before = Threads(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ThreadFigures spent = Between(before, Threads(pid));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    figures.percentOfOneCore = 100.0 * spent.cpuSeconds / wall;
    figures.wakeupsPerSecond = spent.voluntarySwitches / wall;
  } else {
    std::fprintf(stderr, "bench_report: daxo-eval did not open its stored port\n");
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return figures;
}
