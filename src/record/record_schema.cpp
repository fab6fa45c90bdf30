// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_schema.h"

#include "record/sql_connection.h"

namespace {

// Index names are the same on both engines; their columns are what history asks by.
const char* const kIndexes[] = {
    "CREATE INDEX modules_run ON modules (run_id)",
    "CREATE INDEX modules_label ON modules (label)",
    "CREATE INDEX modules_ended ON modules (ended)",
    "CREATE INDEX runs_station ON runs (station, started)",
};

// With version 2, say, the text reads "the record's schema is version 2, newer than this program's
// 1: ...".
std::string Newer(int version) {
  return "the record's schema is version " + std::to_string(version) +
         ", newer than this program's " + std::to_string(kRecordSchemaVersion) +
         ": record with the program that made it, or a later one";
}

// Create runs inside the caller's write transaction, so a failure at any statement returns its
// error, and the caller's ROLLBACK undoes the tables already made.
std::string Create(SqlConnection& sql) {
  for (const std::string& statement : sql.SchemaStatements())
    if (std::string why = sql.Run(statement, {}); !why.empty()) return why;
  for (const char* statement : kIndexes)
    if (std::string why = sql.Run(statement, {}); !why.empty()) return why;
  return sql.Run("INSERT INTO schema_version (version) VALUES (?)",
                 {std::to_string(kRecordSchemaVersion)});
}

std::string Check(SqlConnection& sql) {
  // The lock is taken before the version is read. On PostgreSQL it is held until the transaction
  // ends, so a second opener of an empty record waits and then finds the version row.
  if (std::string why = sql.LockSchema(); !why.empty()) return why;
  if (std::string why =
          sql.Run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {});
      !why.empty())
    return why;
  std::vector<SqlRow> rows;
  if (std::string why = sql.Run("SELECT MAX(version) FROM schema_version", {}, &rows); !why.empty())
    return why;
  // MAX over an empty schema_version gives one row holding NULL, which sends a fresh record to
  // Create.
  if (rows.empty() || !rows[0][0]) return Create(sql);
  const int version = std::stoi(*rows[0][0]);
  return version > kRecordSchemaVersion ? Newer(version) : "";
}

}  // namespace

std::string EnsureRecordSchema(SqlConnection& sql) {
  // A record that has its tables is only read: no write lock is waited
  // for, and a read-only copy can be asked.
  std::vector<SqlRow> rows;
  // A failed SELECT, as when schema_version does not exist yet, or a NULL maximum falls through to
  // the write path.
  if (sql.Run("SELECT MAX(version) FROM schema_version", {}, &rows).empty() && !rows.empty() &&
      rows[0][0]) {
    const int version = std::stoi(*rows[0][0]);
    return version > kRecordSchemaVersion ? Newer(version) : "";
  }
  if (std::string why = sql.BeginWrite(); !why.empty()) return why;
  std::string why = Check(sql);
  // COMMIT runs only after Check succeeds. Any error, whether from Check or from COMMIT, rolls
  // back and is returned; the ROLLBACK's own result is not reported.
  if (why.empty()) why = sql.Run("COMMIT", {});
  if (!why.empty()) sql.Run("ROLLBACK", {});
  return why;
}
