// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_history.h"

#include <QString>
#include <map>

#include "record/sql_connection.h"

namespace {

// The filter as a WHERE clause and its parameters.
std::string Where(const HistoryFilter& filter, std::vector<SqlValue>* params) {
  // The always-true start lets each filter append its own AND clause, and parameters are pushed in
  // the order of their question marks. For example, label "A17" with since "2026-12-01" gives "
  // WHERE 1 = 1 AND m.label = ? AND m.ended >= ?" with {"A17", "2026-12-01"}.
  std::string where = " WHERE 1 = 1";
  if (!filter.label.empty()) {
    where += " AND m.label = ?";
    params->push_back(filter.label);
  }
  if (!filter.station.empty()) {
    where += " AND r.station = ?";
    params->push_back(filter.station);
  }
  // Because times are compared as text, a bare day sorts before every full time of that day, so
  // modules that ended on that day are included.
  if (!filter.since.empty()) {
    where += " AND m.ended >= ?";
    params->push_back(filter.since);
  }
  return where;
}

// Times sort as text (ISO 8601, UTC), so a day is the first ten characters.
const std::map<std::string, std::string>& Groupings() {
  // The empty grouping selects a constant, so the whole filtered record forms one group named all.
  static const std::map<std::string, std::string> by = {
      {"", "'all'"},
      {"station", "r.station"},
      {"day", "SUBSTR(m.ended, 1, 10)"},
      {"profile", "COALESCE(m.source_name, '')"},
  };
  return by;
}

std::string Or(const SqlValue& value) { return value ? *value : ""; }
// A NULL count reads as -1, the record's value for none.
int Number(const SqlValue& value) { return value ? std::stoi(*value) : -1; }

}  // namespace

bool IsYieldGrouping(const std::string& by) { return Groupings().count(by) != 0; }

std::string FindHistory(SqlConnection& sql, const HistoryFilter& filter,
                        std::vector<HistoryEntry>* entries) {
  std::vector<SqlValue> params;
  const std::string statement =
      "SELECT m.id, r.id, r.station, r.operator, r.command, r.options, r.program_version, "
      "r.started, r.ended, r.exit_status, m.port, m.device, m.usb_serial, m.module_version, "
      "m.label, m.result, m.confirmed, m.verified, m.total, m.seconds, m.message, m.started, "
      "m.ended, m.source_name, m.source_sha256 FROM modules m JOIN runs r ON r.id = m.run_id" +
      Where(filter, &params) + " ORDER BY m.ended, m.id";
  std::vector<SqlRow> rows;
  if (std::string why = sql.Run(statement, params, &rows); !why.empty()) return why;
  for (const SqlRow& row : rows) {
    HistoryEntry e;
    // Columns are read by position, in the SELECT's order: 0 is the module's id, 1 to 9 are the
    // run in RecordRun's field order, and 10 onward are the module.
    e.moduleId = std::stoll(Or(row[0]));
    e.run = {Or(row[1]), Or(row[2]), Or(row[3]), Or(row[4]),    Or(row[5]),
             Or(row[6]), Or(row[7]), Or(row[8]), Number(row[9])};
    RecordModule& m = e.module;
    m.port = Or(row[10]);
    m.device = Or(row[11]);
    m.usbSerial = Or(row[12]);
    m.moduleVersion = Or(row[13]);
    m.label = Or(row[14]);
    m.result = Or(row[15]);
    m.confirmed = Number(row[16]);
    m.verified = Number(row[17]);
    m.of = Number(row[18]);
    m.seconds = row[19] ? QString::fromStdString(*row[19]).toDouble() : 0;  // whatever the locale
    m.message = Or(row[20]);
    m.started = Or(row[21]);
    m.ended = Or(row[22]);
    m.sourceName = Or(row[23]);
    m.sourceSha256 = Or(row[24]);
    entries->push_back(std::move(e));
  }
  return "";
}

std::string FindYield(SqlConnection& sql, const HistoryFilter& filter, const std::string& by,
                      std::vector<YieldRow>* yields) {
  // at throws for a name that IsYieldGrouping refuses, so callers check the name first.
  const std::string group = Groupings().at(by);
  std::vector<SqlValue> params;
  // GROUP BY 1 groups by the first selected expression; without it the aggregate gives a single
  // row.
  const std::string statement =
      "SELECT " + group +
      ", COUNT(*), SUM(CASE WHEN m.result = 'ok' THEN 1 ELSE 0 END) FROM modules m JOIN runs r "
      "ON r.id = m.run_id" +
      Where(filter, &params) + (by.empty() ? "" : " GROUP BY 1 ORDER BY 1");
  std::vector<SqlRow> rows;
  if (std::string why = sql.Run(statement, params, &rows); !why.empty()) return why;
  for (const SqlRow& row : rows) {
    const int modules = Number(row[1]);
    // An ungrouped query over no matching modules still returns one row, with COUNT 0 and a NULL
    // SUM, and that row is dropped here. Five modules with four ok give {"all", 5, 4}.
    if (modules > 0) yields->push_back({Or(row[0]), modules, Number(row[2])});
  }
  return "";
}
