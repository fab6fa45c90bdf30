// SPDX-License-Identifier: GPL-3.0-or-later
// SqlConnection: the little the record needs of a database engine: run a
// statement with its parameters and take its rows, and transactions. The
// record's statements are written once, with `?` for each parameter; an
// engine that numbers its parameters ($1, $2) renumbers them. Every value
// crosses as text (NULL as nullopt): both engines convert it by the column.
//
// One thread at a time (the record keeps its own lock).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

using SqlValue = std::optional<std::string>;
using SqlRow = std::vector<SqlValue>;

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // "sqlite" or "postgresql".
  virtual std::string Engine() const = 0;
  // Runs one statement; its rows go to `rows` when given. "" or why not.
  virtual std::string Run(const std::string& sql, const std::vector<SqlValue>& params,
                          std::vector<SqlRow>* rows = nullptr) = 0;
  // Starts a transaction that writes: one writer at a time, waited for
  // within the connection's bound. "" or why not.
  virtual std::string BeginWrite() = 0;
  // Takes the lock that makes the schema's creation one process's work
  // (inside BeginWrite's transaction). "" or why not.
  virtual std::string LockSchema() = 0;
  // The table definitions in this engine's words (their types differ).
  virtual std::vector<std::string> SchemaStatements() const = 0;
};

// The connection `url` names: "sqlite:PATH" or "postgresql://..." (also
// "postgres://"). Null with *error set (and *usage true for a URL that is
// wrong in itself, false for one that could not be reached) when it cannot.
std::unique_ptr<SqlConnection> ConnectSql(const std::string& url, std::string* error, bool* usage);

// Made by each engine's own file (when built in).
std::unique_ptr<SqlConnection> ConnectSqlite(const std::string& path, std::string* error);
std::unique_ptr<SqlConnection> ConnectPostgres(const std::string& url, std::string* error);
