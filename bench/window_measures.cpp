// SPDX-License-Identifier: GPL-3.0-or-later
// Measurements of the main window against the virtual module: the memory
// jobs beside their timer schedule, and one command's round trip beside the
// byte times on its critical path.
#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "event_loop_probe.h"
#include "main/log_view.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "measures.h"
#include "serial/serial_comms.h"
#include "stored_port.h"
#include "ui_tform1.h"
#include "virtual_module.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window whose stored port is a virtual module paced at `baud`.
struct WindowWithModule {
  explicit WindowWithModule(int baud)
      : module([baud] {
          ModuleOptions options;
          options.baud = baud;
          return options;
        }()),
        stored(module.PortPath()) {
    if (form.Comms->State() != SerialComms::PortState::Open) {
      std::fprintf(stderr, "bench_report: the window did not open the module's port\n");
      std::exit(1);
    }
  }
  VirtualModule module;
  StoredPort stored;
  TForm1 form;
};

// Runs the event loop until `done` holds, checked every millisecond;
// returns the seconds it took.
double RunUntil(const std::function<void()>& start, const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  const auto t0 = Clock::now();
  start();
  check.start(1);
  loop.exec();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Processor time of the whole process, in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

std::vector<ScheduledRun> MemoryJobs(int baud) {
  WindowWithModule w(baud);
  TForm1& form = w.form;
  std::vector<ScheduledRun> runs;
  const std::string line = baud ? ", at " + std::to_string(baud) + " baud" : ", unpaced";
  auto finished = [&form](QTimer* job) {
    return [&form, job] { return !job->isActive() && !form.Transaction.Busy(); };
  };
  for (const int tick : {50, 10}) {
    // 256 ticks that each send a read, and one that lists the last reply.
    const double s = RunUntil([&] { form.StartReadAll(tick); }, finished(form.Timer1));
    runs.push_back(
        {"read-all, " + std::to_string(tick) + " ms ticks" + line, s, 257 * tick / 1000.0});
  }
  for (int i = 0; i < 120; ++i) form.EepromImage[0x58 + i] = "5A";
  // One byte a tick of Timer3 (60 ms); the job ends with the last byte's "ACK".
  const double s = RunUntil([&] { form.StartWriteJob(0x58, 120); }, finished(form.Timer3));
  runs.push_back({"write job, 120 bytes" + line, s, 120 * form.Timer3->interval() / 1000.0});
  return runs;
}

RoundTrip CommandRoundTrip(int baud, int samples) {
  WindowWithModule w(baud);
  TForm1& form = w.form;
  const std::string command = "QX_CMD#C7";
  const std::string ackLine = "SENT:\t\tACK\r\n";
  std::vector<double> ms;
  for (int i = 0; i < samples; ++i) {
    form.ui->Memo2->Clear();
    QEventLoop loop;
    const auto connection = QObject::connect(form.ui->Memo2, &LogView::Changed, [&] {
      if (form.ui->Memo2->Text().find(ackLine) != std::string::npos) loop.quit();
    });
    const auto t0 = Clock::now();
    form.SendCommand(command);
    loop.exec();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    QObject::disconnect(connection);
    // The next command once the module has taken this one's "ACK".
    RunUntil([] {}, [&] { return w.module.Commands().size() == static_cast<size_t>(i + 1); });
  }
  std::sort(ms.begin(), ms.end());
  // The last echo byte leaves the module one byte time after the command's
  // last byte arrived: command length + 1 byte times of 10 bits.
  const double byteMs = 10.0 * 1000.0 / baud;
  return {ms[ms.size() / 2], (command.size() + 1) * byteMs};
}

ReceiveWindowCost ReceiveWindowCostPerText(double fillMiB, int texts) {
  WindowWithModule setup(0);
  TForm1& form = setup.form;
  Ui::TForm1& ui = *form.ui;
  ui.PageControl1->setCurrentWidget(ui.TabSheet2);  // where received text is shown
  const std::string text = "Tavimo Evaluation Test";
  // Processor time for `texts` texts, each sent by the module and shown.
  auto perText = [&] {
    const double before = ProcessCpuMs();
    for (int i = 0; i < texts; ++i) {
      const size_t shown = ui.RichEdit1->Text().size();
      RunUntil([&] { setup.module.Inject(text); },
               [&] { return ui.RichEdit1->Text().size() >= shown + text.size(); });
    }
    return (ProcessCpuMs() - before) / texts;
  };
  ReceiveWindowCost cost;
  cost.emptyMs = perText();
  const std::string line(1023, 'x');
  std::string block;
  for (int i = 0; i < 1024; ++i) block += line + "\n";  // 1 MiB
  for (int i = 0; i < static_cast<int>(fillMiB); ++i) ui.RichEdit1->Append(block);
  cost.fullMiB = ui.RichEdit1->Text().size() / 1048576.0;
  cost.fullMs = perText();
  return cost;
}

AppendCost AppendCostPerByte(int megabytes) {
  // A shown log that follows its end, as the activity log does.
  LogView log;
  log.resize(600, 400);
  log.show();
  QObject::connect(&log, &LogView::Changed, &log, &LogView::MoveCaretToEnd);
  QCoreApplication::processEvents();
  std::string text;
  char line[64];
  for (int i = 0; text.size() < static_cast<size_t>(megabytes) * 1000000; ++i) {
    std::snprintf(line, sizeof line, "RECEIVED:\tTavimo Evaluation Test %010d\r\n", i);
    text += line;
  }
  // The event loop runs after every 4 KiB either way, as reads come.
  constexpr size_t kChunk = 4096;
  auto nsPerByte = [&](size_t piece) {
    log.Clear();
    QCoreApplication::processEvents();
    const double before = ProcessCpuMs();
    for (size_t at = 0; at < text.size(); at += kChunk) {
      const size_t end = std::min(text.size(), at + kChunk);
      for (size_t p = at; p < end; p += piece) log.Append(text.substr(p, std::min(piece, end - p)));
      QCoreApplication::processEvents();
    }
    log.LayOutNow();
    return (ProcessCpuMs() - before) * 1e6 / text.size();
  };
  AppendCost cost;
  cost.chunkNs = nsPerByte(kChunk);
  cost.singleNs = nsPerByte(1);
  return cost;
}

double FloodEventLoopDelayMs(int seconds) {
  WindowWithModule setup(0);
  TForm1& form = setup.form;
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::mt19937 random(11);
    while (!stop) {
      std::string bytes(200, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      setup.module.Inject(bytes);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EventLoopProbe probe;
  QTimer commands;
  int sent = 0;
  QObject::connect(&commands, &QTimer::timeout,
                   [&] { form.SendCommand("QX_CMD#C" + std::to_string(sent++ % 10)); });
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  RunUntil(
      [&] {
        probe.Start();
        commands.start(200);
        form.Timer3->setInterval(20);
        form.ui->Button36->click();  // the frequency reset's write job
      },
      [&] { return Clock::now() >= end; });
  stop = true;
  flood.join();
  return probe.WorstMs();
}
