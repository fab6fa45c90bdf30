// SPDX-License-Identifier: GPL-3.0-or-later
// CliRecorder: a run's production record (--record-to URL). Opened before
// any module is touched, so that a wrong URL, an unreachable server, a
// file that cannot be written, a newer schema or a label for a port not in
// the run ends the run at once (exit status 2). Each module's row is then
// added as its run ends, from its own thread, in one transaction; a row
// that cannot be added does not stop the run (the modules and the station
// report come first), and the run ends with exit status 1 saying the record
// was not kept.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_station_report.h"
#include "profile/memory_bytes.h"
#include "record/record_rows.h"

class CliReport;
class RecordStore;

// What a module's run left for the record beyond its station row.
struct RecordedModule {
  std::string started, ended;
  double seconds = 0;
  MemoryBytes written, read;
};

class CliRecorder {
 public:
  CliRecorder();
  ~CliRecorder();

  // Checks the record's options and connects; 0, or the exit status of an
  // error said through `report`. Without --record-to it only refuses the
  // options that need it.
  int Open(const CliOptions& options, const std::vector<std::string>& ports, CliReport& report);
  bool Active() const { return store_ != nullptr; }

  // Any thread, as a module's run ends: "" or why its row was not kept.
  std::string ModuleEnded(size_t module, const StationRow& row, const RecordedModule& recorded);
  // The run's end; "" when every row was kept, else why not.
  std::string Finish(int exitStatus);

 private:
  // --label and --labels, checked before the database is reached.
  int GivenLabels(const CliOptions& options, const std::vector<std::string>& ports,
                  CliReport& report);
  // --ask-label, once the database is there: no label is typed for nothing.
  int AskedLabels(const std::vector<std::string>& ports, CliReport& report);

  std::unique_ptr<RecordStore> store_;
  RecordRun run_;
  std::vector<std::string> ports_, labels_;
  std::string sourceName_, sourceSha256_;
  std::mutex mutex_;
  std::string firstFault_;
};

// Whether the options name the record: --record-to or any option of it.
bool NamesTheRecord(const CliOptions& options);

// "A17" for COM5 from "COM5=A17,COM6=A18": the labels by port, in the
// order of `ports`. False with *fault set for a pair that is no pair, a
// port given twice or one not in `ports`.
bool ParseLabels(const std::string& list, const std::vector<std::string>& ports,
                 std::vector<std::string>* labels, std::string* fault);
