// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL server of the test's own: initdb and pg_ctl (Debian's
// postgresql package) in a temporary folder, listening on a Unix socket in
// that folder only (no TCP port), with trust for the folder's own socket.
// The server is stopped when the object goes, also after a failed test.
// The server refuses to run as root: under root (CI) initdb and pg_ctl run
// as the package's `postgres` user, who is given the folder.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

class PostgresServer {
 public:
  PostgresServer() {
    bin_ = BinDir();
    if (bin_.empty()) {
      error_ = "no initdb under /usr/lib/postgresql: scripts/install-deps installs postgresql";
      return;
    }
    const std::string dir = folder_.Path();
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) {
        error_ = "running as root, and there is no postgres user to run the server as";
        return;
      }
      ::chown(dir.c_str(), user->pw_uid, user->pw_gid);
      ::chmod(dir.c_str(), 0700);
      as_ = "runuser -u postgres -- ";
    }
    if (!Shell(bin_ + "/initdb -D '" + dir + "/data' -A trust -U daxo --no-sync -E UTF8", "initdb"))
      return;
    // -F: no fsync, a test's data need not survive a power cut.
    started_ =
        Shell(bin_ + "/pg_ctl -D '" + dir + "/data' -l '" + dir +
                  "/server.log' -w -t 60 -o \"-k '" + dir + "' -c listen_addresses='' -F\" start",
              "pg_ctl start");
  }
  ~PostgresServer() { Stop(); }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool Running() const { return started_; }
  // Why it did not start, with the server's log.
  const std::string& Error() const { return error_; }
  // The URL of a database on it ("postgres" is there from the start).
  std::string Url(const std::string& database = "postgres") const {
    return "postgresql:///" + database + "?host=" + folder_.Path() + "&user=daxo";
  }
  // Stops it at once (as a server that dies): waits until it is gone.
  void Stop() {
    if (!started_) return;
    started_ = false;
    Shell(bin_ + "/pg_ctl -D '" + folder_.Path() + "/data' -m immediate -w stop", "pg_ctl stop");
  }

 private:
  static std::string BinDir() {
    std::string best;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
      const std::string bin = entry.path().string() + "/bin";
      if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
    }
    return best;
  }
  bool Shell(const std::string& command, const std::string& what) {
    const std::string line = as_ + command + " >'" + folder_.Path() + "/" + "shell.log' 2>&1";
    if (std::system(line.c_str()) == 0) return true;
    error_ = what + " failed: " + FileOf("shell.log") + FileOf("server.log");
    return false;
  }
  std::string FileOf(const std::string& name) const {
    std::string text, path = folder_.Path() + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
      std::fclose(f);
    }
    return text;
  }

  TempDir folder_;
  std::string bin_, as_, error_;
  bool started_ = false;
};
