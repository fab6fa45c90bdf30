// SPDX-License-Identifier: GPL-3.0-or-later
// Windows forms of the port names: "COMn" is the device "\\.\COMn". The
// ports directory is only for tests ($DAXO_PORT_DIR): an entry "port-COMn"
// there, a text file, holds the device name to use instead. ("COM1" …
// "COM9" name the devices themselves in every folder: a file of that name
// cannot be read.)
#include <cstdlib>
#include <fstream>

#include "serial/port_names.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string();
}

}  // namespace

std::string ConfigHome() {
  const std::string appData = Env("APPDATA");
  if (!appData.empty()) return appData;
  const std::string profile = Env("USERPROFILE");
  return profile.empty() ? std::string("C:\\") : profile + "\\AppData\\Roaming";
}

std::string PortDirectory() {
  const std::string dir = Env("DAXO_PORT_DIR");
  return dir.empty() ? ConfigHome() + "\\DAXO\\ports" : dir;
}

std::string PortEntryName(int n) { return "port-COM" + std::to_string(n); }

std::string DefaultPortDevice(int n) {
  return n >= 1 && n <= 100 ? "\\\\.\\COM" + std::to_string(n) : std::string();
}

std::string ResolvePortName(const std::string& name) {
  if (name.rfind("\\\\.\\", 0) == 0) return name;  // a device name, used as given
  const int n = ComPortNumber(name);
  if (n == 0) return "";
  if (!Env("DAXO_PORT_DIR").empty()) {
    std::ifstream entry(PortDirectory() + "\\" + PortEntryName(n));
    std::string device;
    if (entry && std::getline(entry, device)) {
      while (!device.empty() && (device.back() == '\r' || device.back() == ' ')) device.pop_back();
      return device;
    }
  }
  if (!Env("DAXO_NO_DEFAULT_PORTS").empty()) return "";
  return DefaultPortDevice(n);
}
