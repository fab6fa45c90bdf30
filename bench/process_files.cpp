// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_files.h"

#include <dirent.h>
#include <unistd.h>

// Lists every entry of /proc/PID/fd and compares each link's target with `path` exactly; false
// when that directory cannot be opened.
bool HoldsOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (!dir) return false;
  bool found = false;
  char target[256];
  while (const dirent* entry = ::readdir(dir)) {
    const std::string link = fds + "/" + entry->d_name;
    // readlink does not end the text with a NUL, so n gives its length.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) found = true;
  }
  ::closedir(dir);
  return found;
}
