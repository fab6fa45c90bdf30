// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_history.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "cli/cli_report.h"
#include "cli/cli_station_report.h"
#include "record/record_history.h"
#include "record/record_store.h"

namespace {

using Kind = CliReport::ErrorKind;
using Table = std::vector<std::vector<std::string>>;

// Columns padded to their widest field, two spaces between.
void PrintTable(const Table& table) {
  // The first pass takes, for each column, the longest field in any row; rows may differ in
  // length.
  std::vector<size_t> widths;
  for (const auto& row : table) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : table) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      std::string field = row[c];
      // Every field but a row's last is padded to its column's width plus two, so the last column
      // is never padded.
      if (c + 1 < row.size()) field.resize(widths[c] + 2, ' ');
      line += field;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

void PrintCsv(const Table& table) {
  // CsvRow supplies the quoting and the line end; the header row goes out like any other.
  for (const auto& row : table) std::fputs(CsvRow(row).c_str(), stdout);
}

// A negative count means none was recorded, and it prints as an empty field.
std::string Count(int count) { return count < 0 ? "" : std::to_string(count); }

// Empty text becomes JSON null, so a script sees a missing value as null rather than "".
QJsonValue TextOrNull(const std::string& text) {
  return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

QJsonObject RecordEvent(const HistoryEntry& e) {
  QJsonObject event;
  event["event"] = "record";
  event["runId"] = QString::fromStdString(e.run.id);
  event["station"] = QString::fromStdString(e.run.station);
  event["operator"] = TextOrNull(e.run.operatorName);
  event["command"] = QString::fromStdString(e.run.command);
  event["options"] = QString::fromStdString(e.run.options);
  event["programVersion"] = QString::fromStdString(e.run.programVersion);
  // A negative exit status becomes null, while the negative counts below are left out of the event
  // entirely.
  event["runExitStatus"] = e.run.exitStatus < 0 ? QJsonValue() : QJsonValue(e.run.exitStatus);
  const RecordModule& m = e.module;
  event["port"] = QString::fromStdString(m.port);
  event["device"] = TextOrNull(m.device);
  event["serialNumber"] = TextOrNull(m.usbSerial);
  event["version"] = TextOrNull(m.moduleVersion);
  event["label"] = TextOrNull(m.label);
  event["result"] = QString::fromStdString(m.result);
  if (m.confirmed >= 0) event["confirmed"] = m.confirmed;
  if (m.verified >= 0) event["verified"] = m.verified;
  if (m.of >= 0) event["of"] = m.of;
  event["seconds"] = m.seconds;
  event["fault"] = TextOrNull(m.message);
  event["started"] = QString::fromStdString(m.started);
  event["ended"] = QString::fromStdString(m.ended);
  event["source"] = TextOrNull(m.sourceName);
  event["sourceSha256"] = TextOrNull(m.sourceSha256);
  return event;
}

std::string Percent(const YieldRow& row) {
  char text[16];
  // The share of good modules to one decimal: 7 of 8 gives "87.5%".
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * row.ok / row.modules);
  return text;
}

int Runs(SqlConnection& sql, const HistoryFilter& filter, const CliOptions& o, CliReport& report) {
  std::vector<HistoryEntry> entries;
  // Any reason from FindHistory becomes a file error, and nothing has been printed by then.
  if (std::string why = FindHistory(sql, filter, &entries); !why.empty())
    return report.Error(Kind::File, "the production record cannot be read: " + why);
  if (o.Has("--json")) {
    // JSON mode prints one event object per line, with no header.
    for (const HistoryEntry& e : entries) std::printf("%s\n", EventLine(RecordEvent(e)).c_str());
  } else {
    Table table = {{"ended", "station", "port", "label", "result", "confirmed", "verified", "of",
                    "source", "message"}};
    for (const HistoryEntry& e : entries)
      table.push_back({e.module.ended, e.run.station, e.module.port, e.module.label,
                       e.module.result, Count(e.module.confirmed), Count(e.module.verified),
                       Count(e.module.of), e.module.sourceName, e.module.message});
    // CSV output always includes the header row; the padded table prints nothing at all when no
    // run matched.
    if (o.Has("--csv")) {
      PrintCsv(table);
    } else if (!entries.empty()) {
      PrintTable(table);
    }
  }
  report.Count("found", static_cast<int>(entries.size()));
  // No matching run is a failure even though the query worked; the found count is reported first
  // either way.
  return entries.empty() ? report.Failed("the record holds no module run that fits") : 0;
}

int Yield(SqlConnection& sql, const HistoryFilter& filter, const CliOptions& o, CliReport& report) {
  const std::string by = o.Value("--by");
  std::vector<YieldRow> rows;
  if (std::string why = FindYield(sql, filter, by, &rows); !why.empty())
    return report.Error(Kind::File, "the production record cannot be read: " + why);
  if (o.Has("--json")) {
    for (const YieldRow& row : rows) {
      QJsonObject event;
      event["event"] = "yield";
      // An empty --by puts everything in one group, shown as "all" both in the events and in the
      // header.
      event["by"] = by.empty() ? "all" : QString::fromStdString(by);
      event["group"] = QString::fromStdString(row.group);
      event["modules"] = row.modules;
      event["modulesOk"] = row.ok;
      event["yieldPercent"] = 100.0 * row.ok / row.modules;
      std::printf("%s\n", EventLine(event).c_str());
    }
  } else {
    Table table = {{by.empty() ? "all" : by, "modules", "ok", "yield"}};
    for (const YieldRow& row : rows)
      table.push_back(
          {row.group, std::to_string(row.modules), std::to_string(row.ok), Percent(row)});
    if (o.Has("--csv")) {
      PrintCsv(table);
    } else if (!rows.empty()) {
      PrintTable(table);
    }
  }
  report.Count("found", static_cast<int>(rows.size()));
  return rows.empty() ? report.Failed("the record holds no module run that fits") : 0;
}

}  // namespace

int RunHistory(const CliOptions& o, CliReport& report) {
  // The record's location is required, and the checks below all come before anything is opened.
  if (!o.Has("--record-to"))
    return report.Error(Kind::Usage,
                        "history needs --record-to URL (sqlite:FILE or postgresql://...)");
  if (o.Has("--csv") && o.Has("--json"))
    return report.Error(Kind::Usage, "--csv and --json: give one of them");
  if (o.Has("--by") && !o.Has("--yield"))
    return report.Error(Kind::Usage, "--by goes with --yield");
  // --by must come with a value that IsYieldGrouping accepts, checked before the record is opened.
  if (o.Has("--by") && (o.Value("--by").empty() || !IsYieldGrouping(o.Value("--by"))))
    return report.Error(Kind::Usage, "--by is station, day or profile");
  HistoryFilter filter{o.Value("--label"), o.Value("--station"), o.Value("--since")};
  // Only the YYYY-MM-DD form is checked, not whether the day exists: 2026-13-45 passes.
  static const QRegularExpression day("^[0-9]{4}-[0-9]{2}-[0-9]{2}$");
  if (o.Has("--since") && !day.match(QString::fromStdString(filter.since)).hasMatch())
    return report.Error(Kind::Usage, "--since takes a day as 2026-12-01");
  const std::string url = o.Value("--record-to");
  // A record is asked, never made: a mistyped file name is said as one.
  if (url.rfind("sqlite:", 0) == 0 && url.size() > 7 &&
      !QFileInfo::exists(QString::fromStdString(url.substr(7))))
    return report.Error(Kind::File, "there is no production record at " + url.substr(7));
  std::string error;
  bool usage = false;
  // Open sets usage when the URL itself is at fault, which makes the failure a usage error instead
  // of a file error.
  std::unique_ptr<RecordStore> store = RecordStore::Open(url, &error, &usage);
  if (!store)
    return report.Error(usage ? Kind::Usage : Kind::File,
                        "the production record cannot be used: " + error);
  // --yield gives the counts per group; otherwise each matching module run is listed.
  return o.Has("--yield") ? Yield(store->Sql(), filter, o, report)
                          : Runs(store->Sql(), filter, o, report);
}
