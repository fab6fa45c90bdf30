// SPDX-License-Identifier: GPL-3.0-or-later
// ProductionRecordItem: File, "Production Record..." chooses the database
// the window records to (sqlite:FILE or postgresql://..., the station's
// name, and whether the module's label is asked before each module), kept
// in the settings under the group "ProductionRecord" (Url, Station,
// AskLabel); an empty database records nothing. A database is tried when
// chosen, so a wrong one is said then, not at the next module. Each profile
// the window applies is then a row of the production record, as
// `daxo-cli apply --record-to` makes one: the profile's name and SHA-256,
// the bytes the module confirmed, the counts and the result. So is each
// memory write of the pages (a write job, or "Write EEPROM"'s one byte):
// the label is asked before anything is sent, and the row is written when
// the write ends, with the bytes the module confirmed (for a transmit-only
// module, those sent).
//
// Main thread only.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "core/module_events.h"
#include "main/tools/tool_context.h"
#include "profile/memory_bytes.h"
#include "record/record_rows.h"

class QAction;
struct ProgramResult;

class ProductionRecordItem {
 public:
  static constexpr const char* kStoreKey = "Software\\DAXO\\Eval\\ProductionRecord";

  // Adds the item to the File menu before "Change RS232 Settings".
  explicit ProductionRecordItem(const ToolContext& context);

  QAction* Item() const { return item_; }
  // Whether a database is chosen.
  bool Recording() const;

  // What one operation's row needs from before it starts.
  struct Start {
    std::string label;
    std::string started;
    long long startedMs = 0;  // since the epoch, for the module's seconds
  };
  // Before an operation: the module's label, asked when the choice says
  // so. False when the user cancelled the question (nothing is to be done).
  bool Begin(Start* start);
  // After a profile was applied from `path`: its row; a row that cannot
  // be kept is said in a box.
  void ProfileApplied(const Start& start, const std::string& path, const MemoryBytes& bytes,
                      const ProgramResult& result);

  // Before a page's write job of `count` bytes from `first` starts (the
  // bytes are taken from the core's image now): false when the label
  // question was cancelled, and the job is not to start.
  bool BeginPageWrite(JobKind kind, int first, int count, const std::string& caption);
  // A job has ended (any job, in the order they end): the row of the page
  // write it was, if any.
  void JobEnded(const JobResult& result);
  // Before "Write EEPROM" sends `command`, the typed write of `value` to
  // `address` (each two hex digits, else the row has no bytes): false when
  // cancelled.
  bool BeginTypedWrite(const std::string& command, const std::string& address,
                       const std::string& value);
  // A command has ended: the row of the typed write it was, if any.
  void CommandEnded(const CommandReport& report);

 private:
  // A page write between its start and its end.
  struct PageWrite {
    Start start;
    std::string caption;
    JobKind kind = JobKind::Write;
    int first = 0, count = 0;
    std::string command;             // a typed write's command; "" for a job
    std::map<int, uint8_t> toWrite;  // address -> the value sent
  };

  void Choose();
  RecordRun NewRun(const Start& start, const std::string& command, const std::string& options,
                   bool good) const;
  RecordModule NewModule(const Start& start, const RecordRun& run) const;
  void Keep(const RecordRun& run, const RecordModule& module);

  ToolContext context_;
  QAction* item_;                   // a child of the window
  std::deque<PageWrite> jobs_;      // started, not yet ended, in order
  std::optional<PageWrite> typed_;  // the last "Write EEPROM" not yet answered
};
