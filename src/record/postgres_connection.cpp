// SPDX-License-Identifier: GPL-3.0-or-later
// The record on a PostgreSQL server, by libpq, the server's own client
// library: several stations of a line write to one database at once, each
// row in its own transaction. Every wait is bounded: the connection by
// connect_timeout (unless the URL names its own), each statement by
// statement_timeout, and a lost line by TCP keepalives.
//
// libpq is loaded when the first postgresql:// record is opened, not linked:
// linked, it brings some twenty libraries (TLS, Kerberos, LDAP) into every
// start of the window program, whether the line records to a server or not.
#include <libpq-fe.h>

#include <QLibrary>
#include <mutex>
#include <type_traits>

#include "record/sql_connection.h"

namespace {

// The functions of libpq the record uses.
struct LibPq {
  decltype(&PQconnectdb) connectdb;
  decltype(&PQstatus) status;
  decltype(&PQerrorMessage) errorMessage;
  decltype(&PQfinish) finish;
  decltype(&PQsetNoticeProcessor) setNoticeProcessor;
  decltype(&PQexecParams) execParams;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQntuples) ntuples;
  decltype(&PQnfields) nfields;
  decltype(&PQgetisnull) getisnull;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQgetlength) getlength;
  decltype(&PQclear) clear;
};

// libpq, loaded once for the whole program (and kept), or null with *error
// saying why.
const LibPq* LoadLibPq(std::string* error) {
  static std::once_flag once;
  static LibPq pq{};
  static bool loaded = false;
  static std::string why;
  std::call_once(once, [] {
    static QLibrary library(QStringLiteral("pq"), 5);
    if (!library.load()) {
      why = "PostgreSQL's client library (libpq.so.5, Debian package libpq5) cannot be loaded: " +
            library.errorString().toStdString();
      return;
    }
    bool all = true;
    auto get = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
      if (!function) {
        all = false;
        why = std::string("PostgreSQL's client library has no ") + name;
      }
    };
    get(pq.connectdb, "PQconnectdb");
    get(pq.status, "PQstatus");
    get(pq.errorMessage, "PQerrorMessage");
    get(pq.finish, "PQfinish");
    get(pq.setNoticeProcessor, "PQsetNoticeProcessor");
    get(pq.execParams, "PQexecParams");
    get(pq.resultStatus, "PQresultStatus");
    get(pq.resultErrorMessage, "PQresultErrorMessage");
    get(pq.ntuples, "PQntuples");
    get(pq.nfields, "PQnfields");
    get(pq.getisnull, "PQgetisnull");
    get(pq.getvalue, "PQgetvalue");
    get(pq.getlength, "PQgetlength");
    get(pq.clear, "PQclear");
    loaded = all;
  });
  if (!loaded) *error = why;
  return loaded ? &pq : nullptr;
}

constexpr const char* kConnectTimeoutSeconds = "10";
constexpr const char* kStatementTimeoutMs = "30000";

// `?` by `$1`, `$2`, ...: the record's statements hold no `?` of their own.
std::string Numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (char c : sql) out += c == '?' ? "$" + std::to_string(++n) : std::string(1, c);
  return out;
}

// libpq's messages end with a line end and may span lines: one line.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return text;
}

class PostgresConnection final : public SqlConnection {
 public:
  PostgresConnection(const LibPq& pq, PGconn* connection) : pq_(pq), connection_(connection) {}
  ~PostgresConnection() override { pq_.finish(connection_); }

  std::string Engine() const override { return "postgresql"; }

  std::string Run(const std::string& sql, const std::vector<SqlValue>& params,
                  std::vector<SqlRow>* rows) override {
    std::vector<const char*> values;
    for (const SqlValue& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* result =
        pq_.execParams(connection_, Numbered(sql).c_str(), static_cast<int>(values.size()), nullptr,
                       values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = pq_.resultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* why = pq_.resultErrorMessage(result);
      std::string text = OneLine(why && *why ? why : pq_.errorMessage(connection_));
      pq_.clear(result);
      return text.empty() ? "the server did not answer" : text;
    }
    if (rows) {
      for (int r = 0; r < pq_.ntuples(result); ++r) {
        SqlRow row;
        for (int c = 0; c < pq_.nfields(result); ++c) {
          if (pq_.getisnull(result, r, c))
            row.emplace_back();
          else
            row.emplace_back(std::string(pq_.getvalue(result, r, c),
                                         static_cast<size_t>(pq_.getlength(result, r, c))));
        }
        rows->push_back(std::move(row));
      }
    }
    pq_.clear(result);
    return "";
  }

  std::string BeginWrite() override { return Run("BEGIN", {}, nullptr); }
  // CREATE TABLE IF NOT EXISTS is not safe against a second process doing
  // the same at once: a lock of the transaction's time makes it one's.
  std::string LockSchema() override {
    return Run("SELECT pg_advisory_xact_lock(7744021)", {}, nullptr);
  }

  std::vector<std::string> SchemaStatements() const override {
    return {
        "CREATE TABLE runs (id TEXT PRIMARY KEY, station TEXT NOT NULL, operator TEXT, "
        "command TEXT NOT NULL, options TEXT NOT NULL, program_version TEXT NOT NULL, "
        "started TEXT NOT NULL, ended TEXT, exit_status INTEGER)",
        "CREATE TABLE modules (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
        "run_id TEXT NOT NULL REFERENCES runs(id), port TEXT NOT NULL, device TEXT, "
        "usb_serial TEXT, module_version TEXT, label TEXT, result TEXT NOT NULL, "
        "confirmed INTEGER, verified INTEGER, total INTEGER, seconds DOUBLE PRECISION NOT NULL, "
        "message TEXT, started TEXT NOT NULL, ended TEXT NOT NULL, source_name TEXT, "
        "source_sha256 TEXT)",
        "CREATE TABLE written_bytes (module_id BIGINT NOT NULL REFERENCES modules(id), "
        "address INTEGER NOT NULL, value INTEGER NOT NULL, PRIMARY KEY (module_id, address))",
        "CREATE TABLE read_bytes (module_id BIGINT NOT NULL REFERENCES modules(id), "
        "address INTEGER NOT NULL, value INTEGER NOT NULL, PRIMARY KEY (module_id, address))",
    };
  }

 private:
  const LibPq& pq_;
  PGconn* connection_;
};

// The URL with the bounds it does not set itself.
std::string Bounded(const std::string& url) {
  std::string out = url;
  auto add = [&out](const std::string& key, const std::string& value) {
    if (out.find(key + "=") != std::string::npos) return;
    out += (out.find('?') == std::string::npos ? "?" : "&") + key + "=" + value;
  };
  add("connect_timeout", kConnectTimeoutSeconds);
  add("keepalives_idle", "10");
  add("keepalives_interval", "5");
  add("keepalives_count", "3");
  add("application_name", "daxo-cli");
  return out;
}

}  // namespace

std::unique_ptr<SqlConnection> ConnectPostgres(const std::string& url, std::string* error) {
  const LibPq* pq = LoadLibPq(error);
  if (!pq) return nullptr;
  PGconn* raw = pq->connectdb(Bounded(url).c_str());
  if (!raw || pq->status(raw) != CONNECTION_OK) {
    *error = raw ? OneLine(pq->errorMessage(raw)) : "out of memory";
    pq->finish(raw);
    return nullptr;
  }
  // The server's notices ("already exists, skipping") are not the user's.
  pq->setNoticeProcessor(
      raw, [](void*, const char*) {}, nullptr);
  auto connection = std::make_unique<PostgresConnection>(*pq, raw);
  const std::string set =
      connection->Run(std::string("SET statement_timeout = ") + kStatementTimeoutMs, {}, nullptr);
  if (!set.empty()) {
    *error = set;
    return nullptr;
  }
  return connection;
}
