// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_info.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/tool_library.h"
#include "serial/port_names.h"
#include "serial/port_usb.h"

namespace {

// The canonical path with every link followed, or "" when the path or a link along it is missing.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

// What a link leads to next, made absolute; the path itself when it is no link.
std::string NextTarget(const std::string& path) {
  char target[PATH_MAX];
  // readlink does not end its text with a NUL, so only n bytes are taken; a relative target is
  // joined to the link's own folder, as "/dev/serial/by-id/" + "../../ttyUSB0".
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  if (n <= 0) return path;
  std::string next(target, static_cast<size_t>(n));
  if (next[0] != '/') next = path.substr(0, path.rfind('/') + 1) + next;
  return next;
}

// The first entry, dot entries skipped, whose canonical path equals `device` (itself canonical);
// "" when the folder cannot be opened or nothing matches.
std::string StableLinkTo(const std::string& device) {
  const std::string folder = StableLinkDirectory();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return "";
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = folder + "/" + entry->d_name;
    if (RealPath(link) == device) {
      found = link;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string StableLinkDirectory() {
  const char* dir = std::getenv("DAXO_BY_ID_DIR");
  return dir && *dir ? dir : "/dev/serial/by-id";
}

PortDescription DescribePort(const std::string& name) {
  PortDescription port;
  port.name = name;
  const std::string entry = ResolvePortName(name);
  // A name that resolves to nothing, or a dangling link, gives a description with only the fields
  // filled so far.
  if (entry.empty()) return port;
  port.target = NextTarget(entry);
  port.device = RealPath(entry);
  if (port.device.empty()) return port;
  port.stableLink = StableLinkTo(port.device);
  std::string why;
  const auto read = reinterpret_cast<ReadUsbDetailsFunction>(
      ToolLibrarySymbol("daxo_port_usb", kReadUsbDetailsSymbol, &why));
  // Without the tool library the port keeps no USB fields, and the reason goes to detailsMissing.
  if (!read) {
    port.detailsMissing = why;
    return port;
  }
  UsbDetails usb;
  {
    // A station describes its ports from several threads; the system's
    // device list is built one at a time.
    static std::mutex reading;
    std::lock_guard<std::mutex> lock(reading);
    read(port.device, &usb);
  }
  port.usb = usb.usb;
  port.manufacturer = usb.manufacturer;
  port.product = usb.product;
  port.serialNumber = usb.serialNumber;
  return port;
}

std::string GiveStableName(const std::string& name, const std::string& stableLink) {
  const int n = ComPortNumber(name);
  if (n == 0) return name + " is not a COM name";
  const std::string folder = PortDirectory();
  ::mkdir(folder.c_str(), 0755);
  const std::string entry = folder + "/COM" + std::to_string(n);
  struct stat st;
  // lstat sees the entry itself, not what it leads to, so an old link, dangling or not, is
  // replaced, while a real file or folder is kept.
  if (::lstat(entry.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return entry + " exists and is not a link";
    ::unlink(entry.c_str());
  }
  if (::symlink(stableLink.c_str(), entry.c_str()) != 0) return entry + ": " + std::strerror(errno);
  return "";
}
