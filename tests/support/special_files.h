// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are not plain files, made in a test's folder, and a real write
// failure: what the file items meet when a user picks a FIFO, a device or a
// full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

// What a path names, without following a last symbolic link: the same
// special file afterwards has the same type, device numbers and inode.
struct FileIdentity {
  mode_t type = 0;
  dev_t rdev = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity& o) const {
    return type == o.type && rdev == o.rdev && inode == o.inode;
  }
};
inline FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {static_cast<mode_t>(st.st_mode & S_IFMT), st.st_rdev, st.st_ino};
}

inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }
// A character device like /dev/null (1,3); false where making devices is refused.
inline bool MakeNullDevice(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// For one scope, files this process writes cannot grow past `bytes`: a
// write beyond fails with EFBIG (SIGXFSZ is ignored), as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldAction_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldAction_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_;
  sighandler_t oldAction_;
};
