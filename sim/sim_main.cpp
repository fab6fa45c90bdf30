// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-module-sim: a virtual DAXO Tavimo module on a pseudo-terminal,
// registered in the ports directory so that the program finds it as a COM
// port. Prints the traffic in both directions until interrupted.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/program_version.h"
#include "serial/port_names.h"
#include "virtual_module.h"

namespace {

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// What the options ask for.
struct SimSettings {
  ModuleOptions module;
  std::string name = "COM1";
  std::string portDir;
  bool quiet = false;
  int replugAfterMs = 0;
  long fill = -1;
};

// The options, each declared once: the parser takes them from here and
// --help shows them (the manual page is checked against that help).
const std::vector<QCommandLineOption>& SimOptions() {
  static const std::vector<QCommandLineOption> options = {
      {"name", "Port name to register (default COM1).", "COMn"},
      {"port-dir", "Ports directory (default: $DAXO_PORT_DIR, else $XDG_CONFIG_HOME/DAXO/ports).",
       "DIR"},
      {"type", "Module type: TS, RS or TRS (default TRS).", "TYPE"},
      {"fast-ack", "Start in fast-acknowledge mode."},
      {"no-echo", "Never echo nor acknowledge."},
      {"wrong-char", "Echo character C at position K of each command.", "K:C"},
      {"fault-only", "The echo faults hit only the N-th command.", "N"},
      {"reply", "How memory reads and queries are answered: normal, none or short.", "MODE"},
      {"latency-us", "Extra delay before each byte the module sends.", "N"},
      {"baud", "Pace bytes at N baud (8N1) in both directions.", "N"},
      {"loopback", "Send link-test text back as radio traffic."},
      {"loss", "Lose this share of the link-test texts (implies --loopback).", "PERCENT"},
      {"delay-ms", "Return each link-test text after N ms (implies --loopback).", "N"},
      {"rate-strict",
       "Answer only while the program's side of the line is set to BAUD (other rates arrive as "
       "noise).",
       "BAUD"},
      {"replug-after",
       "On SIGUSR1, vanish (as a pulled USB adapter) and come back MS later under the same name "
       "and stable link.",
       "MS"},
      {"memory-fill", "Fill the 256-byte memory with one value.", "HEX"},
      {"quiet", "Do not print the traffic."},
  };
  return options;
}

bool ParseInt(const QString& text, long* value) {
  const std::string digits = text.toStdString();
  char* end = nullptr;
  errno = 0;
  *value = std::strtol(digits.c_str(), &end, 0);
  return errno == 0 && end != digits.c_str() && *end == '\0';
}

// A usage fault: one line that names it and where to look; exit status 2.
bool Fault(const std::string& text) {
  std::fprintf(stderr, "daxo-module-sim: %s; see: daxo-module-sim --help\n", text.c_str());
  return false;
}

// A number from option `name` within [low, high] into *value; false (said)
// when the option's value is none.
bool Number(const QCommandLineParser& parser, const QString& name, long low, long high,
            const std::string& wants, long* value) {
  if (!parser.isSet(name)) return true;
  if (ParseInt(parser.value(name), value) && *value >= low && *value <= high) return true;
  return Fault("--" + name.toStdString() + " wants " + wants);
}

// The command line into *settings; false when it asks for something that
// is not there (said on standard error).
bool ParseSimOptions(QCommandLineParser& parser, SimSettings* settings) {
  ModuleOptions& options = settings->module;
  if (parser.isSet("name")) settings->name = parser.value("name").toStdString();
  if (parser.isSet("port-dir")) settings->portDir = parser.value("port-dir").toStdString();
  if (parser.isSet("type")) {
    const QString type = parser.value("type");
    if (type == "TS")
      options.type = ModuleOptions::Type::TS;
    else if (type == "RS")
      options.type = ModuleOptions::Type::RS;
    else if (type == "TRS")
      options.type = ModuleOptions::Type::TRS;
    else
      return Fault("unknown type " + type.toStdString());
  }
  options.fastAck = parser.isSet("fast-ack");
  if (parser.isSet("no-echo")) options.echo = false;
  if (parser.isSet("wrong-char")) {
    const QString wrong = parser.value("wrong-char");
    const int colon = static_cast<int>(wrong.indexOf(':'));
    long at = 0;
    if (colon < 0 || colon + 2 != wrong.size() || !ParseInt(wrong.left(colon), &at) || at < 1 ||
        wrong.back().unicode() > 0x7F)
      return Fault("--wrong-char wants K:C, e.g. 4:X");
    options.wrongCharAt = static_cast<int>(at);
    options.wrongChar = static_cast<char>(wrong.back().unicode());
  }
  if (parser.isSet("reply")) {
    const QString mode = parser.value("reply");
    if (mode == "normal")
      options.reply = ModuleOptions::Reply::Normal;
    else if (mode == "none")
      options.reply = ModuleOptions::Reply::None;
    else if (mode == "short")
      options.reply = ModuleOptions::Reply::Short;
    else
      return Fault("unknown reply mode " + mode.toStdString());
  }
  long number = 0;
  const struct {
    const char* name;
    long low, high;
    const char* wants;
    int* into;
  } numbers[] = {
      {"fault-only", 0, 1'000'000, "a command number", &options.faultOnly},
      {"latency-us", 0, 10'000'000, "a number", &options.latencyUs},
      {"baud", 0, 10'000'000, "a number", &options.baud},
      {"rate-strict", 1, 10'000'000, "a positive number", &options.rateStrict},
      {"replug-after", 1, 10'000'000, "a positive number", &settings->replugAfterMs},
      {"loss", 0, 100, "a number from 0 to 100", &options.lossPercent},
      {"delay-ms", 0, 60'000, "a number from 0 to 60000", &options.delayMs},
  };
  for (const auto& n : numbers) {
    if (!Number(parser, n.name, n.low, n.high, n.wants, &number)) return false;
    if (parser.isSet(n.name)) *n.into = static_cast<int>(number);
  }
  // Only the far station's texts can be lost or delayed.
  options.loopback = parser.isSet("loopback") || parser.isSet("loss") || parser.isSet("delay-ms");
  if (!Number(parser, "memory-fill", 0, 255, "a byte value", &settings->fill)) return false;
  settings->quiet = parser.isSet("quiet");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("daxo-module-sim");
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "A virtual DAXO Tavimo radio module on a pseudo-terminal, registered as a COM name in the "
      "ports directory; prints the traffic until interrupted.");
  const QCommandLineOption help = parser.addHelpOption();
  // -V as the other programs take it; -v stays what it always was.
  const QCommandLineOption version({"V", "v", "version"}, "Displays the version and the licence.");
  parser.addOption(version);
  for (const QCommandLineOption& option : SimOptions()) parser.addOption(option);
  if (!parser.parse(QCoreApplication::arguments())) {
    std::string error = parser.errorText().toStdString();
    if (!error.empty() && error.back() == '.') error.pop_back();  // the line goes on
    Fault(error);
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::fputs(VersionText("daxo-module-sim").c_str(), stdout);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    Fault("takes no words besides its options, not " +
          parser.positionalArguments().join(' ').toStdString());
    return 2;
  }
  SimSettings settings;
  if (!ParseSimOptions(parser, &settings)) return 2;
  const ModuleOptions& options = settings.module;
  std::string name = settings.name;
  const std::string& portDir = settings.portDir;
  const bool quiet = settings.quiet;
  const int replugAfterMs = settings.replugAfterMs;
  const long fill = settings.fill;
  if (!portDir.empty()) ::setenv("DAXO_PORT_DIR", portDir.c_str(), 1);
  if (ComPortNumber(name) == 0) {
    Fault("the name must be COM1 … COM100");
    return 2;
  }
  name = "COM" + std::to_string(ComPortNumber(name));  // the spelling the lookup uses

  // Signals are taken by sigwait below, on this thread only.
  sigset_t awaited;
  sigemptyset(&awaited);
  sigaddset(&awaited, SIGINT);
  sigaddset(&awaited, SIGTERM);
  sigaddset(&awaited, SIGHUP);
  sigaddset(&awaited, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &awaited, nullptr);

  VirtualModule module(options);
  if (fill >= 0) {
    for (int a = 0; a < 256; ++a) module.SetMemory(a, static_cast<uint8_t>(fill));
  }
  const std::string dir = PortDirectory();
  const std::string link = dir + "/" + name;
  std::string mkdir = dir;
  for (size_t pos = 1; pos != std::string::npos; pos = mkdir.find('/', pos + 1)) {
    ::mkdir(mkdir.substr(0, pos).c_str(), 0755);
  }
  ::mkdir(dir.c_str(), 0755);
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "daxo-module-sim: %s exists and is not a link; not replaced\n",
                   link.c_str());
      return 1;
    }
    // A name that still leads to a device belongs to another module (or to
    // an adapter); one whose device has gone is left from an earlier run.
    char device[PATH_MAX];
    if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::realpath(link.c_str(), device)) {
      std::fprintf(stderr,
                   "daxo-module-sim: %s is in use: it leads to %s. Choose another --name, or "
                   "remove %s if nothing uses it.\n",
                   name.c_str(), device, link.c_str());
      return 1;
    }
    ::unlink(link.c_str());
  }
  // A module that can be replugged is reached through a stable link, as a
  // USB adapter through /dev/serial/by-id: the COM name keeps its target.
  const std::string stable = dir + "/by-id/daxo-virtual-module-" + name;
  if (replugAfterMs > 0) {
    ::mkdir((dir + "/by-id").c_str(), 0755);
    ::unlink(stable.c_str());
    ::symlink(module.PortPath().c_str(), stable.c_str());
    module.SetReplugObserver([stable](const std::string& path) {
      ::symlink(path.c_str(), stable.c_str());
      std::printf("virtual module back on %s\n", path.c_str());
      std::fflush(stdout);
    });
  }
  const std::string target = replugAfterMs > 0 ? stable : module.PortPath();
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "daxo-module-sim: cannot create %s: %s\n", link.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::printf("virtual module on %s, registered as %s (%s)\n", module.PortPath().c_str(),
              name.c_str(), link.c_str());
  std::fflush(stdout);
  if (!quiet) {
    module.SetTrafficObserver([](bool fromProgram, const std::string& bytes) {
      std::printf("%s %s\n", fromProgram ? "<-" : "->", Printable(bytes).c_str());
      std::fflush(stdout);
    });
  }

  int received = 0;
  while (sigwait(&awaited, &received) == 0 && received == SIGUSR1) {
    if (replugAfterMs <= 0) continue;
    ::unlink(stable.c_str());  // gone while unplugged
    std::printf("virtual module unplugged for %d ms\n", replugAfterMs);
    std::fflush(stdout);
    module.Vanish(std::chrono::milliseconds(replugAfterMs));
  }
  // The name is ours to remove only while it still leads where we put it.
  char now[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), now, sizeof now - 1);
  if (length > 0 && std::string(now, static_cast<size_t>(length)) == target) ::unlink(link.c_str());
  if (replugAfterMs > 0) ::unlink(stable.c_str());
  std::printf("virtual module stopped\n");
  return 0;
}
