// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_store.h"

#include <QDateTime>

#include "record/record_schema.h"

// *usage starts false and is set only for faults of the URL itself, never for an engine that fails
// to connect.
std::unique_ptr<SqlConnection> ConnectSql(const std::string& url, std::string* error, bool* usage) {
  *usage = false;
  // rfind at position 0 tests for a prefix, and substr(7) drops the seven characters of "sqlite:",
  // so "sqlite:line.db" opens "line.db".
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    if (path.empty()) {
      *usage = true;
      *error = "sqlite: needs a file, such as sqlite:line.db";
      return nullptr;
    }
#ifdef DAXO_RECORD_SQLITE
    return ConnectSqlite(path, error);
#else
    *usage = true;
    *error = "this daxo-cli is built without SQLite: it cannot record to sqlite:";
    return nullptr;
#endif
  }
  // Both scheme spellings reach ConnectPostgres as given.
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#ifdef DAXO_RECORD_POSTGRESQL
    return ConnectPostgres(url, error);
#else
    *usage = true;
    *error =
        "this daxo-cli is built without PostgreSQL: postgresql:// is not built in; record to "
        "sqlite:FILE";
    return nullptr;
#endif
  }
  *usage = true;
  *error = "\"" + url + "\" is no record URL: sqlite:FILE or postgresql://HOST/DATABASE";
  return nullptr;
}

std::unique_ptr<RecordStore> RecordStore::Open(const std::string& url, std::string* error,
                                               bool* usage) {
  std::unique_ptr<SqlConnection> sql = ConnectSql(url, error, usage);
  if (!sql) return nullptr;
  // The schema is made or checked here, before any module is touched; on failure the connection
  // closes as sql goes out of scope.
  if (std::string why = EnsureRecordSchema(*sql); !why.empty()) {
    *error = why;
    return nullptr;
  }
  // The constructor is private, hence new rather than make_unique.
  return std::unique_ptr<RecordStore>(new RecordStore(std::move(sql)));
}

namespace {

// An empty text and a negative count become NULL, as the record's rows expect.
SqlValue Text(const std::string& text) { return text.empty() ? SqlValue() : SqlValue(text); }
SqlValue Count(int count) { return count < 0 ? SqlValue() : SqlValue(std::to_string(count)); }

// One statement for all of a module's bytes of one kind.
std::string AddBytes(SqlConnection& sql, const char* table, const std::string& moduleId,
                     const std::map<int, uint8_t>& bytes) {
  // Bytes {16: 5, 17: 7} give "VALUES (?, ?, ?), (?, ?, ?)" with {id, "16", "5", id, "17", "7"};
  // an empty map writes nothing.
  if (bytes.empty()) return "";
  std::string statement =
      std::string("INSERT INTO ") + table + " (module_id, address, value) VALUES ";
  std::vector<SqlValue> params;
  for (const auto& [address, value] : bytes) {
    statement += params.empty() ? "(?, ?, ?)" : ", (?, ?, ?)";
    params.insert(params.end(), {moduleId, std::to_string(address), std::to_string(value)});
  }
  return sql.Run(statement, params);
}

}  // namespace

std::string RecordStore::AddModule(const RecordRun& run, const RecordModule& module) {
  // The store's lock covers the whole transaction, so the one connection never interleaves two
  // modules' statements.
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::string why = sql_->BeginWrite(); !why.empty()) return why;
  std::string why = AddModuleLocked(run, module);
  if (why.empty()) why = sql_->Run("COMMIT", {});
  // Any failure, COMMIT's included, rolls back so that none of the module is kept. The first error
  // is returned, not ROLLBACK's.
  if (!why.empty()) sql_->Run("ROLLBACK", {});
  return why;
}

std::string RecordStore::AddModuleLocked(const RecordRun& run, const RecordModule& m) {
  SqlConnection& sql = *sql_;
  // With ON CONFLICT DO NOTHING, the run's first module creates the run's row, and later modules
  // of the same run leave it as it is.
  if (std::string why = sql.Run(
          "INSERT INTO runs (id, station, operator, command, options, program_version, started) "
          "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING",
          {run.id, run.station, Text(run.operatorName), run.command, run.options,
           run.programVersion, run.started});
      !why.empty())
    return why;
  // Not printf: the program runs in the user's locale, whose decimal point may be a comma.
  const std::string seconds = QString::number(m.seconds, 'f', 3).toStdString();
  std::vector<SqlRow> id;
  if (std::string why = sql.Run(
          "INSERT INTO modules (run_id, port, device, usb_serial, module_version, label, result, "
          "confirmed, verified, total, seconds, message, started, ended, source_name, "
          "source_sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          {run.id, m.port, Text(m.device), Text(m.usbSerial), Text(m.moduleVersion), Text(m.label),
           m.result, Count(m.confirmed), Count(m.verified), Count(m.of), seconds, Text(m.message),
           m.started, m.ended, Text(m.sourceName), Text(m.sourceSha256)},
          &id);
      !why.empty())
    return why;
  // RETURNING id gives the new module's number as one row, and that number becomes the module_id
  // of each byte row.
  if (id.size() != 1 || !id[0][0]) return "the database gave no row number";
  if (std::string why = AddBytes(sql, "written_bytes", *id[0][0], m.written); !why.empty())
    return why;
  // Written bytes go first, so a failure there returns before the read bytes are added.
  return AddBytes(sql, "read_bytes", *id[0][0], m.read);
}

std::string RecordStore::EndRun(const RecordRun& run) {
  // This is the same insert as the first module's, but where the row already exists only ended and
  // exit_status are replaced.
  std::lock_guard<std::mutex> lock(mutex_);
  // A run none of whose modules was kept still says how it ended.
  return sql_->Run(
      "INSERT INTO runs (id, station, operator, command, options, program_version, started, "
      "ended, exit_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
      "ended = excluded.ended, exit_status = excluded.exit_status",
      {run.id, run.station, Text(run.operatorName), run.command, run.options, run.programVersion,
       run.started, run.ended, std::to_string(run.exitStatus)});
}

std::string RecordTimeNow() {
  // A UTC time in Qt::ISODate has no fractions of a second and ends in Z, so such times sort as
  // text in time order.
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}
