// SPDX-License-Identifier: GPL-3.0-or-later
// The command line against the virtual module paced at a real baud rate:
// daxo-cli read-memory of the whole memory, started as a user starts it,
// beside the wire time of its exchanges; and a profile applied to several
// modules at once beside one.
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "measures.h"
#include "virtual_module.h"

namespace {

// Runs daxo-cli with `args` against the ports folder; its time, start to exit.
double TimedCli(const std::string& ports, const QStringList& args) {
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DAXO_PORT_DIR", QString::fromStdString(ports));
  env.insert("DAXO_NO_DEFAULT_PORTS", "1");
  cli.setProcessEnvironment(env);
  const auto t0 = std::chrono::steady_clock::now();
  cli.start(DAXO_CLI, args);
  cli.waitForFinished(120000);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

CliStationFigures CliStationApply(int baud, int modules, int runs) {
  ModuleOptions options;
  options.baud = baud;
  std::vector<std::unique_ptr<VirtualModule>> lines;
  QTemporaryDir folder;
  const std::string ports = folder.path().toStdString();
  QStringList names;
  for (int i = 1; i <= modules; ++i) {
    lines.push_back(std::make_unique<VirtualModule>(options));
    ::symlink(lines.back()->PortPath().c_str(), (ports + "/COM" + std::to_string(i)).c_str());
    names << QString("COM%1").arg(i);
  }
  std::string memory;
  for (int a = 0x60; a < 0x80; ++a) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%s\"0x%02X\": \"%02X\"", memory.empty() ? "" : ", ", a, a);
    memory += entry;
  }
  QFile profile(folder.filePath("profile.json"));
  profile.open(QIODevice::WriteOnly);
  profile.write(("{\"format\": \"daxo-module-profile\", \"version\": 1, \"moduleType\": \"TRS\", "
                 "\"commands\": [], \"memory\": {" +
                 memory + "}}")
                    .c_str());
  profile.close();
  const QStringList rate = {"--baud", QString::number(baud), folder.filePath("profile.json")};
  std::vector<double> many, one;
  for (int i = 0; i < runs; ++i) {
    many.push_back(TimedCli(ports, QStringList{"apply", "--ports", names.join(",")} + rate));
    one.push_back(TimedCli(ports, QStringList{"apply", "--port", "COM1"} + rate));
  }
  return {Median(many), Median(one)};
}

CliReadFigures CliReadMemory(int baud, int runs) {
  ModuleOptions options;
  options.baud = baud;
  VirtualModule module(options);
  QTemporaryDir folder;
  const std::string ports = folder.path().toStdString();
  ::symlink(module.PortPath().c_str(), (ports + "/COM1").c_str());
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i)
    seconds.push_back(TimedCli(ports, {"read-memory", "--port", "COM1", "--baud",
                                       QString::number(baud), "-o", folder.filePath("image.hex")}));
  // Each read: the command's 12 bytes in, the echo's last byte one byte
  // time after them, "ACK" in, the two-digit reply out; 10 bits a byte.
  const double byteSeconds = 10.0 / baud;
  return {Median(seconds), 256 * (12 + 1 + 3 + 2) * byteSeconds};
}
