// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the installed-style daxo-cli (DAXO_CLI) with a ports folder of the
// test's own, as a production script would, and collects what it printed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

struct CliRun {
  std::string output;  // standard output and error
  int status = -1;
};

// `shell` runs first in the same shell ("ulimit -f 1;" for a limit the
// program inherits). `errors` is where standard error goes: with the output
// unless told otherwise ("2>/dev/null").
// CliAt runs the program at `program` instead (a copy of DAXO_CLI).
inline CliRun CliAt(const std::string& program, const std::string& portDir, const std::string& args,
                    const std::string& shell = "", const std::string& errors = "2>&1") {
  const std::string command = shell + "env DAXO_PORT_DIR='" + portDir +
                              "' DAXO_NO_DEFAULT_PORTS=1 QT_QPA_PLATFORM=offscreen '" + program +
                              "' " + args + " " + errors;
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline CliRun Cli(const std::string& portDir, const std::string& args,
                  const std::string& shell = "", const std::string& errors = "2>&1") {
  return CliAt(DAXO_CLI, portDir, args, shell, errors);
}

// Standard output alone (the JSON events), standard error thrown away.
inline CliRun CliStdout(const std::string& portDir, const std::string& args) {
  return Cli(portDir, args, "", "2>/dev/null");
}

// daxo-cli started as its own process, for a test that signals it while it
// runs (Interrupt), then collects what it printed (Wait).
class CliProcess {
 public:
  CliProcess(const std::string& portDir, const std::vector<std::string>& args) {
    std::vector<std::string> env = {"DAXO_PORT_DIR=" + portDir, "DAXO_NO_DEFAULT_PORTS=1",
                                    "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DAXO_PORT_DIR=", 0) != 0 && entry.rfind("DAXO_NO_DEFAULT_PORTS=", 0) != 0)
        env.push_back(entry);
    }
    std::vector<std::string> argv = {DAXO_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~CliProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Interrupt(int signal = SIGINT) {
    if (pid_ > 0 && !waited_) ::kill(pid_, signal);
  }
  // Reads all it prints until it ends; status -1 when a signal ended it.
  CliRun Wait() {
    CliRun run;
    if (pid_ <= 0 || waited_) return run;
    std::array<char, 512> buffer;
    for (;;) {
      const ssize_t n = ::read(out_, buffer.data(), buffer.size());
      if (n > 0) {
        run.output.append(buffer.data(), static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    ::close(out_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
};
