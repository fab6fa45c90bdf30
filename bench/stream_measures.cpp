// SPDX-License-Identifier: GPL-3.0-or-later
// Streams received and shown: 1 MB of text as fast as the line takes it,
// a steady 11.5 kB/s (115200 baud) stream and a steady 1 MB/s stream, each
// into the main window's
// receive window and, as the references, into picocom in an xterm and into
// cutecom, each on an X server; plus Find in a log of tens of MB.
//
// The bytes come from a child process writing the pty's master side, so the
// writer's processor time is nobody's. Ours is the processor time of this
// process from the first byte until the window shows the last; the
// references' that of xterm and picocom together, and of cutecom, until
// they are still.
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "event_loop_probe.h"
#include "main/log_view.h"
#include "main/tform1.h"
#include "measures.h"
#include "process_files.h"
#include "pty.h"
#include "serial/serial_comms.h"
#include "stored_port.h"
#include "ui_tform1.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Lines of text, `size` bytes in all.
std::string TextOfSize(size_t size) {
  std::string text;
  char line[64];
  for (int i = 0; text.size() < size; ++i) {
    std::snprintf(line, sizeof line, "Tavimo Evaluation Test line %08d 0123456789\r\n", i);
    text += line;
  }
  text.resize(size);
  return text;
}

// A child that writes `bytes` to `fd` in pieces of `piece` bytes, one piece
// every `everyUs` microseconds (0: as fast as the line takes them).
pid_t StartWriter(int fd, const std::string& bytes, size_t piece, long everyUs) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  timespec next{};
  ::clock_gettime(CLOCK_MONOTONIC, &next);
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(piece, bytes.size() - at);
    const ssize_t w = ::write(fd, bytes.data() + at, n);
    if (w < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        ::usleep(200);
        continue;
      }
      ::_exit(1);
    }
    at += static_cast<size_t>(w);
    if (everyUs > 0) {
      next.tv_nsec += everyUs * 1000;
      while (next.tv_nsec >= 1000000000L) {
        next.tv_nsec -= 1000000000L;
        ++next.tv_sec;
      }
      ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
  }
  ::_exit(0);
}

// Processor seconds of one process so far (0 when it is gone).
double ProcCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(stat, all);
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The first child of `parent` named `name`, or -1.
pid_t ChildNamed(pid_t parent, const std::string& name) {
  DIR* proc = ::opendir("/proc");
  pid_t found = -1;
  while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    std::getline(stat, all);
    const size_t open = all.find('('), close = all.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && all.substr(open + 1, close - open - 1) == name) {
      found = pid;
      break;
    }
  }
  if (proc) ::closedir(proc);
  return found;
}

// The processor seconds `cpu` reads once they have not grown for half a
// second (at most a minute).
double WhenStill(const std::function<double()>& cpu) {
  double last = cpu();
  for (int still = 0, waited = 0; still < 50 && waited < 6000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double now = cpu();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

// The first line a command prints.
std::string FirstLine(const std::string& command) {
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return "";
  char line[256] = "";
  if (!std::fgets(line, sizeof line, out)) line[0] = 0;
  ::pclose(out);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// picocom in an xterm on the X server, on the slave side of a pty.
class TerminalReference {
 public:
  explicit TerminalReference(const std::string& port) {
    ::setenv("DISPLAY", (":" + std::string(kDisplay)).c_str(),
             1);  // before the fork: the child only execs
    xterm_ = ::fork();
    if (xterm_ == 0) {
      ::execlp("xterm", "xterm", "-geometry", "80x24", "-e", "picocom", "-q", "-b", "115200",
               port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 500 && picocom_ < 0; ++i) {
      picocom_ = ChildNamed(xterm_, "picocom");
      if (picocom_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(700));  // the port opened, the window drawn
  }
  ~TerminalReference() {
    if (picocom_ > 0) ::kill(picocom_, SIGTERM);  // not ours to wait for: xterm's child
    if (xterm_ > 0) {
      ::kill(xterm_, SIGTERM);
      ::waitpid(xterm_, nullptr, 0);
    }
  }
  bool Running() const { return picocom_ > 0; }
  double CpuSeconds() const { return ProcCpuSeconds(xterm_) + ProcCpuSeconds(picocom_); }
  double CpuWhenStill() const {
    return WhenStill([this] { return CpuSeconds(); });
  }
  static constexpr const char* kDisplay = "97";

 private:
  pid_t xterm_ = -1;
  pid_t picocom_ = -1;
};

// cutecom, a graphical serial terminal, on the X server: a session of its
// own whose device is the pty's slave side, opened with a click on its
// "Open" button (xdotool). Not there when cutecom or xdotool is missing or
// the port did not open.
class CutecomReference {
 public:
  explicit CutecomReference(const std::string& port) {
    if (::access("/usr/bin/cutecom", X_OK) != 0 || ::access("/usr/bin/xdotool", X_OK) != 0) return;
    if (!::mkdtemp(home_)) return;
    madeHome_ = true;
    const std::string folder = std::string(home_) + "/CuteCom";
    ::mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/CuteCom5.conf")
        << "[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=" << port
        << "\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n"
           "1\\name=Default\nsize=1\n";
    const std::string display = ":" + std::string(TerminalReference::kDisplay);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_CONFIG_HOME", home_, 1);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl("/usr/bin/cutecom", "cutecom", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) return;
    const std::string find = "DISPLAY=" + display + " xdotool search --onlyvisible --name CuteCom";
    std::string window;
    for (int i = 0; i < 200 && window.empty(); ++i) {
      window = FirstLine(find + " 2>/dev/null");
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (window.empty()) return;
    // "Open" is the first button, under the menu bar at the left. A click
    // before the window is laid out goes nowhere: up to five, 400 ms apart.
    const std::string click =
        "DISPLAY=" + display + " xdotool mousemove --window " + window + " 50 43 click 1";
    for (int attempt = 0; attempt < 5 && !open_; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (std::system(click.c_str()) != 0) return;
      for (int i = 0; i < 16 && !open_; ++i) {
        open_ = HoldsOpen(pid_, port);
        if (!open_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
  }
  ~CutecomReference() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (madeHome_) std::filesystem::remove_all(home_);
  }
  CutecomReference(const CutecomReference&) = delete;
  CutecomReference& operator=(const CutecomReference&) = delete;
  bool Running() const { return open_; }
  double CpuWhenStill() const {
    return WhenStill([this] { return ProcCpuSeconds(pid_); });
  }

 private:
  char home_[32] = "/tmp/daxo-cutecom-XXXXXX";  // its settings
  bool madeHome_ = false;
  pid_t pid_ = -1;
  bool open_ = false;
};

// The main window on Communication Mode with its stored port on `pty`.
struct ReceivingWindow {
  explicit ReceivingWindow(const Pty& pty) : stored(pty.SlavePath()) {
    if (form.Comms->State() != SerialComms::PortState::Open) {
      std::fprintf(stderr, "bench_report: the window did not open its port\n");
      std::exit(1);
    }
    form.ui->PageControl1->setCurrentWidget(form.ui->TabSheet2);  // the receive window
    form.show();
  }
  StoredPort stored;
  TForm1 form;
};

// Runs the event loop until the receive window holds `size` bytes.
void ShowUntil(LogView& view, size_t size) {
  QEventLoop loop;
  const auto connection = QObject::connect(&view, &LogView::Changed, [&] {
    if (view.Text().size() >= size) loop.quit();
  });
  if (view.Text().size() < size) loop.exec();
  QObject::disconnect(connection);
}

// Processor seconds a reference terminal spends on the stream, from still
// to still (0 when it is not there).
template <typename Reference>
double ReferenceSeconds(const std::string& bytes, size_t piece, long everyUs) {
  Pty pty;
  const Reference reference(pty.SlavePath());
  if (!reference.Running()) return 0;
  const double cpu0 = reference.CpuWhenStill();
  const pid_t writer = StartWriter(pty.MasterFd(), bytes, piece, everyUs);
  ::waitpid(writer, nullptr, 0);
  return reference.CpuWhenStill() - cpu0;
}

}  // namespace

StreamCost ReceiveStream(const std::string& bytes, size_t piece, long everyUs,
                         bool references = true) {
  StreamCost cost;
  {
    Pty pty;
    ReceivingWindow window(pty);
    LogView& view = *window.form.ui->RichEdit1;
    EventLoopProbe probe;
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = Clock::now();
    probe.Start();
    const pid_t writer = StartWriter(pty.MasterFd(), bytes, piece, everyUs);
    ShowUntil(view, bytes.size());
    cost.oursSeconds = ProcessCpuSeconds() - cpu0;
    cost.worstDelayMs = probe.WorstMs();
    cost.wallSeconds = std::chrono::duration<double>(Clock::now() - wall0).count();
    ::waitpid(writer, nullptr, 0);
  }
  if (!references) return cost;
  cost.referenceSeconds = ReferenceSeconds<TerminalReference>(bytes, piece, everyUs);
  cost.cutecomSeconds = ReferenceSeconds<CutecomReference>(bytes, piece, everyUs);
  return cost;
}

StreamCost ReceiveMegabyte() { return ReceiveStream(TextOfSize(1000000), 4096, 0); }

StreamCost SteadyStream(int seconds) {
  // 115 bytes every 10 ms: 11.5 kB/s, as a 115200 baud line full of text.
  return ReceiveStream(TextOfSize(static_cast<size_t>(seconds) * 11500), 115, 10000);
}

StreamCost FastStream(int seconds) {
  // 10 kB every 10 ms: 1 MB/s.
  return ReceiveStream(TextOfSize(static_cast<size_t>(seconds) * 1000000), 10000, 10000);
}

PieceCost SingleBytesBesideChunks() {
  // 1 MB at 200 kB/s: a byte every 5 us, or 4 KiB every 20.48 ms.
  const std::string text = TextOfSize(1000000);
  PieceCost cost;
  cost.single = ReceiveStream(text, 1, 5);
  cost.chunkSeconds = ReceiveStream(text, 4096, 20480, false).oursSeconds;
  return cost;
}

FindFigures FindInLog(int megabytes) {
  LogView log;
  log.resize(600, 400);
  std::string text;
  char line[64];
  for (int i = 0; text.size() < static_cast<size_t>(megabytes) * 1000000; ++i) {
    std::snprintf(line, sizeof line, "RECEIVED:\tTavimo Evaluation Test %010d\r\n", i);
    text += line;
  }
  log.SetText(text);
  // Processor time of the search, not the clock's: a busy machine's
  // other work is not the search's.
  auto threadMs = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  auto medianMs = [&](const QString& needle, size_t selection) {
    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) {
      log.Select(selection, selection);
      const double t0 = threadMs();
      log.FindAround(needle, false);
      ms.push_back(threadMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  };
  FindFigures f;
  f.megabytes = megabytes;
  // From the middle: the search goes round the whole log.
  f.absentMs = medianMs(QStringLiteral("Module Lost"), text.size() / 2);
  // The next line's number, a line after the selection in the middle.
  const int middle = static_cast<int>(text.size() / 2 / 45);  // the lines are 45 bytes
  char at[32], next[32];
  std::snprintf(at, sizeof at, "Test %010d", middle);
  std::snprintf(next, sizeof next, "test %010d", middle + 1);
  f.nearMs = medianMs(QString::fromLatin1(next), text.find(at));
  return f;
}
