// SPDX-License-Identifier: GPL-3.0-or-later
// RecordStore: the production record of one program run, in the database a
// URL names ("sqlite:PATH", "postgresql://..."). Opening it connects and
// makes or checks the schema, so that a wrong URL, an unreachable server or
// a newer schema is said before any module is touched. Each module's run is
// then added in one transaction (its run's row with the first), and the
// run's end and exit status last.
//
// Any thread: calls take the store's lock in turn.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "record/record_rows.h"
#include "record/sql_connection.h"

class RecordStore {
 public:
  // Null with *error set; *usage says whether the URL itself is wrong
  // (else it could not be reached or used).
  static std::unique_ptr<RecordStore> Open(const std::string& url, std::string* error, bool* usage);

  // "" or why the module's row was not kept (nothing of it is then).
  std::string AddModule(const RecordRun& run, const RecordModule& module);
  // The run's end and exit status; "" or why not.
  std::string EndRun(const RecordRun& run);

  // For queries of one thread at a time (history, the tests).
  SqlConnection& Sql() { return *sql_; }

 private:
  explicit RecordStore(std::unique_ptr<SqlConnection> sql) : sql_(std::move(sql)) {}
  std::string AddModuleLocked(const RecordRun& run, const RecordModule& module);

  std::mutex mutex_;
  std::unique_ptr<SqlConnection> sql_;
};

// The present time as the record writes it: UTC, ISO 8601, to the second.
std::string RecordTimeNow();
