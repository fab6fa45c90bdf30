// SPDX-License-Identifier: GPL-3.0-or-later
// The production record at a line's scale: 10,000 module runs recorded
// (each a station's run of four modules, each module with the 32 bytes of a
// profile), then `daxo-cli history --yield` and `history --label` over
// them, started as a user starts them. On an SQLite file and on a
// PostgreSQL server of its own (initdb and pg_ctl in a temporary folder,
// as the tests start one), each engine's figures on a line:
//
//   bench_record [MODULES]      (default 10000)
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "postgres_server.h"
#include "record/record_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// daxo-cli with `args`: its time, start to exit, and whether it ended with 0.
double TimedCli(const QStringList& args, bool* ok) {
  QProcess cli;
  cli.setStandardOutputFile(QProcess::nullDevice());
  const auto t0 = Clock::now();
  cli.start(DAXO_CLI, args);
  cli.waitForFinished(600000);
  *ok = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
  return Since(t0);
}

void Measure(const char* engine, const std::string& url, int modules) {
  std::string error;
  bool usage = false;
  std::unique_ptr<RecordStore> store = RecordStore::Open(url, &error, &usage);
  if (!store) {
    std::printf("%-10s cannot open %s: %s\n", engine, url.c_str(), error.c_str());
    return;
  }
  const char* stations[] = {"S1", "S2", "S3"};
  const auto t0 = Clock::now();
  RecordRun run;
  for (int i = 0; i < modules; ++i) {
    if (i % 4 == 0) {
      run = {"run-" + std::to_string(i / 4),
             stations[(i / 4) % 3],
             "",
             "apply",
             "--ports COM1,COM2,COM3,COM4 golden.json",
             "bench",
             "2026-12-01T08:00:00Z",
             "",
             -1};
    }
    RecordModule m;
    m.port = "COM" + std::to_string(i % 4 + 1);
    m.label = "A" + std::to_string(i);
    m.result = i % 50 == 7 ? "no-answer" : "ok";
    m.confirmed = m.of = 32;
    m.seconds = 2.5;
    char day[32];
    std::snprintf(day, sizeof day, "2026-12-%02dT%02d:00:00Z", 1 + i * 14 / modules, i % 24);
    m.started = m.ended = day;
    m.sourceName = "golden.json";
    for (int a = 0x60; a < 0x80; ++a) m.written[a] = static_cast<uint8_t>(a + i);
    if (std::string why = store->AddModule(run, m); !why.empty()) {
      std::printf("%-10s module %d not kept: %s\n", engine, i, why.c_str());
      return;
    }
  }
  const double writeSeconds = Since(t0);
  store.reset();
  bool ok1 = false, ok2 = false;
  const double yieldSeconds = TimedCli(
      {"history", "--record-to", QString::fromStdString(url), "--yield", "--by", "day"}, &ok1);
  const double labelSeconds =
      TimedCli({"history", "--record-to", QString::fromStdString(url), "--label", "A4321"}, &ok2);
  std::printf(
      "%-10s %6d modules  %7.2f s  %7.0f rows/s  %5.2f ms/row   history --yield --by day "
      "%6.3f s%s   history --label %6.3f s%s\n",
      engine, modules, writeSeconds, modules / writeSeconds, 1000 * writeSeconds / modules,
      yieldSeconds, ok1 ? "" : " (failed)", labelSeconds, ok2 ? "" : " (failed)");
}

}  // namespace

int main(int argc, char** argv) {
  const int modules = argc > 1 ? std::atoi(argv[1]) : 10000;
  QTemporaryDir folder;
  Measure("sqlite", "sqlite:" + folder.filePath("line.db").toStdString(), modules);
  PostgresServer server;
  if (!server.Running()) {
    std::printf("postgresql not measured: %s\n", server.Error().c_str());
    return 1;
  }
  Measure("postgresql", server.Url(), modules);
  return 0;
}
