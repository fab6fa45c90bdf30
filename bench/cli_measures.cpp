// The command line against the virtual module paced at a real baud rate:
// daxo-cli read-memory of the whole memory, started as a user starts it,
// beside the wire time of its exchanges.
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "measures.h"
#include "virtual_module.h"

CliReadFigures CliReadMemory(int baud, int runs) {
  ModuleOptions options;
  options.baud = baud;
  VirtualModule module(options);
  QTemporaryDir folder;
  const std::string ports = folder.path().toStdString();
  ::symlink(module.PortPath().c_str(), (ports + "/COM1").c_str());
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DAXO_PORT_DIR", QString::fromStdString(ports));
    env.insert("DAXO_NO_DEFAULT_PORTS", "1");
    cli.setProcessEnvironment(env);
    const auto t0 = std::chrono::steady_clock::now();
    cli.start(DAXO_CLI, {"read-memory", "--port", "COM1", "--baud", QString::number(baud), "-o",
                         folder.filePath("image.hex")});
    cli.waitForFinished(60000);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(seconds.begin(), seconds.end());
  // Each read: the command's 12 bytes in, the echo's last byte one byte
  // time after them, "ACK" in, the two-digit reply out; 10 bits a byte.
  const double byteSeconds = 10.0 / baud;
  return {seconds[seconds.size() / 2], 256 * (12 + 1 + 3 + 2) * byteSeconds};
}
