// daxo-cli: the program's command line, without a window or a display.
//
//   daxo-cli ports   the COM names that open now, each with the device it
//                    leads to (and a USB adapter's maker, product and
//                    serial number), as the settings dialog describes them
//
// Exit status: 0 done, 1 nothing found, 2 a usage error.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/serial_device.h"

namespace {

constexpr const char* kUsage =
    "usage: daxo-cli ports\n"
    "  ports   list the COM names that open, with the device each leads to\n";

int Ports() {
  int found = 0;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (!SerialDevice::Probe(ResolvePortName(name))) continue;
    std::printf("%s\n", DescriptionText(DescribePort(name)).c_str());
    ++found;
  }
  if (found == 0) {
    std::fprintf(stderr,
                 "daxo-cli: no port opens. Plug the module's adapter in, or name its device "
                 "as a COM name in %s.\n",
                 PortDirectory().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // for the device database behind Qt Serial Port
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 2 && args[1] == QLatin1String("ports")) return Ports();
  if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "daxo-cli: %s\n%s",
               args.size() < 2 ? "a command is needed" : "unknown command or extra words", kUsage);
  return 2;
}
