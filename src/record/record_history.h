// SPDX-License-Identifier: GPL-3.0-or-later
// What the record answers: the modules' runs that fit a filter (by label,
// station, since a day), newest last, and the yield (modules, how many ok)
// over them, whole or by station, day or profile. The same statements on
// both engines.
#pragma once

#include <string>
#include <vector>

#include "record/record_rows.h"

class SqlConnection;

struct HistoryFilter {
  std::string label;    // "" for any
  std::string station;  // "" for any
  std::string since;    // "2026-12-01" (or a whole time): modules that ended then or later
};

struct HistoryEntry {
  long long moduleId = 0;
  RecordRun run;
  RecordModule module;  // without its bytes
};

struct YieldRow {
  std::string group;  // the station, the day or the profile; "all" for the whole
  int modules = 0;
  int ok = 0;
};

// What each grouping groups by; false for a name that is none.
bool IsYieldGrouping(const std::string& by);

// "" or why the record could not be asked.
std::string FindHistory(SqlConnection& sql, const HistoryFilter& filter,
                        std::vector<HistoryEntry>* entries);
// `by`: "" (the whole), "station", "day" or "profile".
std::string FindYield(SqlConnection& sql, const HistoryFilter& filter, const std::string& by,
                      std::vector<YieldRow>* rows);
