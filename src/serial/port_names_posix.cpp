// SPDX-License-Identifier: GPL-3.0-or-later
// Linux forms of the port names: the ports directory and the default table.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "serial/port_names.h"

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  // HOME unset (a service, `env -i`): the user's home from the password
  // database, never the root of the file system.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return std::string(entry->pw_dir) + "/.config";
  }
  return "/tmp/.config";
}

std::string PortDirectory() { return EnvOr("DAXO_PORT_DIR", ConfigHome() + "/DAXO/ports"); }

std::string DefaultPortDevice(int n) {
  if (n >= 1 && n <= 4) return "/dev/ttyS" + std::to_string(n - 1);
  if (n >= 5 && n <= 20) return "/dev/ttyUSB" + std::to_string(n - 5);
  if (n >= 21 && n <= 36) return "/dev/ttyACM" + std::to_string(n - 21);
  return "";
}

std::string PortEntryName(int n) { return "COM" + std::to_string(n); }

std::string ResolvePortName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const int n = ComPortNumber(name);
  if (n == 0) return "";
  const std::string entry = PortDirectory() + "/" + PortEntryName(n);
  struct stat st;
  if (::lstat(entry.c_str(), &st) == 0) return entry;  // a dangling link fails at open
  const char* noDefaults = std::getenv("DAXO_NO_DEFAULT_PORTS");
  if (noDefaults && *noDefaults) return "";
  return DefaultPortDevice(n);
}
