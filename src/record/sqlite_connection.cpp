// SPDX-License-Identifier: GPL-3.0-or-later
// The record in one SQLite file, by SQLite's own library: the same code on
// Linux and Windows. Write-ahead logging lets readers go on while a
// station writes; a busy timeout makes several processes of one station
// take turns instead of failing; synchronous=FULL keeps a committed row
// through a power cut.
#include <sqlite3.h>

#include "record/sql_connection.h"

namespace {

// How long a writer waits for another process's transaction to end.
constexpr int kBusyTimeoutMs = 15000;
constexpr int kBusyRetryMs = 20;

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  std::string Engine() const override { return "sqlite"; }

  std::string Run(const std::string& sql, const std::vector<SqlValue>& params,
                  std::vector<SqlRow>* rows) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK)
      return Fault();
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      const int bound =
          params[i] ? sqlite3_bind_text(statement, at, params[i]->c_str(),
                                        static_cast<int>(params[i]->size()), SQLITE_TRANSIENT)
                    : sqlite3_bind_null(statement, at);
      if (bound != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Fault();
      }
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!rows) continue;
      SqlRow row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back();
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.emplace_back(
              std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      rows->push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE ? "" : Fault();
  }

  // IMMEDIATE: the write lock is taken at the start (waited for within the
  // busy timeout), never half-way, where a second writer would deadlock.
  std::string BeginWrite() override { return Run("BEGIN IMMEDIATE", {}, nullptr); }
  std::string LockSchema() override { return ""; }  // BeginWrite holds the file's one write lock

  std::vector<std::string> SchemaStatements() const override {
    return {
        "CREATE TABLE runs (id TEXT PRIMARY KEY, station TEXT NOT NULL, operator TEXT, "
        "command TEXT NOT NULL, options TEXT NOT NULL, program_version TEXT NOT NULL, "
        "started TEXT NOT NULL, ended TEXT, exit_status INTEGER)",
        "CREATE TABLE modules (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "run_id TEXT NOT NULL REFERENCES runs(id), port TEXT NOT NULL, device TEXT, "
        "usb_serial TEXT, module_version TEXT, label TEXT, result TEXT NOT NULL, "
        "confirmed INTEGER, verified INTEGER, total INTEGER, seconds REAL NOT NULL, "
        "message TEXT, started TEXT NOT NULL, ended TEXT NOT NULL, source_name TEXT, "
        "source_sha256 TEXT)",
        "CREATE TABLE written_bytes (module_id INTEGER NOT NULL REFERENCES modules(id), "
        "address INTEGER NOT NULL, value INTEGER NOT NULL, PRIMARY KEY (module_id, address))",
        "CREATE TABLE read_bytes (module_id INTEGER NOT NULL REFERENCES modules(id), "
        "address INTEGER NOT NULL, value INTEGER NOT NULL, PRIMARY KEY (module_id, address))",
    };
  }

 private:
  std::string Fault() const { return sqlite3_errmsg(db_); }
  sqlite3* db_;
};

}  // namespace

std::unique_ptr<SqlConnection> ConnectSqlite(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    *error = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  auto connection = std::make_unique<SqliteConnection>(db);
  // The journal mode is the file's: the first writer sets it, the others
  // find it set. Each also answers whether the file is a database at all.
  // Two processes opening a new file at once both change its mode, and
  // SQLite answers the loser "busy" at once, not after the busy timeout:
  // it is tried again, at most for that long.
  for (const char* pragma :
       {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
    int result = SQLITE_BUSY;
    for (int waited = 0; waited <= kBusyTimeoutMs; waited += kBusyRetryMs) {
      result = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
      if (result != SQLITE_BUSY && result != SQLITE_LOCKED) break;
      sqlite3_sleep(kBusyRetryMs);
    }
    if (result != SQLITE_OK) {
      *error = path + ": " + sqlite3_errmsg(db);
      return nullptr;
    }
  }
  return connection;
}
