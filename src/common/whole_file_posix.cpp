// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "common/whole_file.h"

namespace {

std::string Reason(int err) { return std::strerror(err); }

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every byte, across short writes and signals; 0 or the errno.
int WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// The descriptor of this process a path names ("-" and /dev/stdout are 1,
// /dev/fd/N and /proc/self/fd/N are N), or -1. Such a name is written
// through the descriptor itself: what it leads to in /proc is the file
// opened anew, which a rename would replace whole (an appended log) and a
// new open would write from its start. -2 for another process's descriptor.
int DescriptorNamed(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  std::string number;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                    std::string("/proc/thread-self/fd/"), own}) {
    if (path.rfind(prefix, 0) == 0) number = path.substr(prefix.size());
  }
  if (number.empty())
    return path.rfind("/proc/", 0) == 0 && path.find("/fd/") != std::string::npos ? -2 : -1;
  if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -2;
  return std::atoi(number.c_str());
}

// The file a path names once symbolic links (of its last part) are followed;
// the path itself when it is no link or names nothing yet. A hop that names
// a descriptor stops there: *descriptor is its number (else -1). A link in
// a sticky folder that everyone may write (/tmp) is followed only when it
// is the user's own or the folder owner's, as the kernel's protected
// links rule has it: another user could have put it there to make root
// replace what it points to.
bool FollowLinks(const std::string& path, std::string* target, std::string* why, int* descriptor) {
  std::string current = path;
  *descriptor = -1;
  for (int hops = 0; hops < 40; ++hops) {
    if (const int fd = DescriptorNamed(current); fd != -1) {
      if (fd == -2) {
        *why = current + " is another process's descriptor; it is not followed";
        return false;
      }
      *descriptor = fd;
      *target = current;
      return true;
    }
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    struct stat folder;
    if (::stat(DirOf(current).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        (folder.st_mode & S_IWOTH) && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
      *why = current + " is a link of another user's in a shared folder; it is not followed";
      return false;
    }
    char link[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), link, sizeof link - 1);
    if (n < 0) {
      *why = Reason(errno);
      return false;
    }
    const std::string to(link, static_cast<size_t>(n));
    current = to.front() == '/' ? to : DirOf(current) + "/" + to;
  }
  *why = Reason(ELOOP);
  return false;
}

// The process's file-creation mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

}  // namespace

std::string FileKindText(unsigned mode) {
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISREG(mode)) return "a regular file";
  return "not a regular file";
}

std::string ReadWholeFile(const std::string& path, size_t largest, std::string* bytes) {
  // Non-blocking, so that a FIFO without a writer does not hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return path + ": " + Reason(errno);
  struct stat st;
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = path + ": " + Reason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = path + ": " + FileKindText(st.st_mode) + ", not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > largest) {
    why = TooLargeText(path, static_cast<unsigned long long>(st.st_size), largest);
  }
  if (!why.empty()) {
    ::close(fd);
    return why;
  }
  why = ReadToEnd(
      path, largest,
      [fd](char* buffer, size_t size, std::string* error) -> long {
        for (;;) {
          const ssize_t n = ::read(fd, buffer, size);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) *error = Reason(errno);
          return static_cast<long>(n);
        }
      },
      bytes);
  ::close(fd);
  return why;
}

void FileReplacement::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  inPlace_ = false;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

std::string FileReplacement::Open() {
  Discard();
  existed_ = false;
  std::string why;
  int descriptor = -1;
  if (!FollowLinks(path_, &target_, &why, &descriptor)) return Failed(why);
  struct stat st;
  if (descriptor >= 0) {
    // Written where the descriptor stands (the end of an appended file).
    fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) return Failed(errno == EBADF ? "the descriptor is not open" : Reason(errno));
    if (::fstat(fd_, &st) != 0) return Failed(Reason(errno));
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode) &&
        !S_ISSOCK(st.st_mode))
      return Failed(FileKindText(st.st_mode) +
                    "; a descriptor is written only to a file, a device, a pipe or a socket");
    return "";
  }
  if (::stat(target_.c_str(), &st) != 0) {
    if (errno != ENOENT) return Failed(Reason(errno));
    st.st_mode = 0;
  } else if (S_ISCHR(st.st_mode)) {
    // A device such as /dev/null is written where it is, never replaced.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return Failed(Reason(errno));
    struct stat opened;
    if (::fstat(fd_, &opened) != 0 || !S_ISCHR(opened.st_mode))
      return Failed("changed while it was opened");
    return "";
  } else if (!S_ISREG(st.st_mode)) {
    return Failed(FileKindText(st.st_mode) +
                  "; only a regular file or a character device such as /dev/null is written");
  } else {
    existed_ = true;
    // The rename would go past the file's own protection: a file the user
    // could not write is refused, as an editor would.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      return Failed("the file is read-only (" + Reason(errno) + ")");
  }
  // Beside the target, so that the rename stays within one file system.
  const std::string base = BaseOf(target_);
  std::string temp =
      DirOf(target_) + "/." + (base.size() < 200 ? base : std::string("daxo-save")) + ".XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0 && existed_ && (errno == EACCES || errno == EPERM)) {
    // A file the user may write in a folder the user may not: written in
    // place, as the user could by hand (emptied only at the commit).
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return Failed(Reason(errno));
    inPlace_ = true;
    return "";
  }
  if (fd_ < 0) return Failed(Reason(errno));
  temp_ = temp;
  if (existed_) {
    // Owner and group kept; a user who does not own the file may still give
    // it the group (one of the user's own), so that one is tried alone.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Neither: the mode is what matters most.
    }
    ::fchmod(fd_, st.st_mode & 07777);
  } else {
    ::fchmod(fd_, 0666 & ~CurrentUmask());
  }
  return "";
}

std::string FileReplacement::Commit(const std::string& bytes) {
  if (fd_ < 0) return Failed("not open");
  if (inPlace_) {
    // No old file can be kept: the message says what is left.
    int err = ::ftruncate(fd_, 0) == 0 ? WriteAll(fd_, bytes) : errno;
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    if (::close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (err == 0) return "";
    existed_ = false;
    return Failed(Reason(err) +
                  "; the file was written in place (its folder is read-only) and is incomplete");
  }
  if (const int err = WriteAll(fd_, bytes)) return Failed(Reason(err));
  if (temp_.empty()) {  // a device or a descriptor, written in place
    const int closed = ::close(fd_);
    fd_ = -1;
    return closed == 0 ? "" : Failed(Reason(errno));
  }
  if (::fsync(fd_) != 0) return Failed(Reason(errno));
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return Failed(Reason(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Failed(Reason(errno));
  temp_.clear();
  // The rename itself reaches the disk with its folder.
  const int dir = ::open(DirOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

FileLock::FileLock(const std::string& path) {
  for (int tries = 0; tries < 1000; ++tries) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    struct stat locked, now;
    if (::fstat(fd_, &locked) != 0 || !S_ISREG(locked.st_mode)) break;
    int rc;
    do {
      rc = ::flock(fd_, LOCK_EX);  // held by another only from its re-read to its rename
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) break;
    if (::stat(path.c_str(), &now) == 0 && now.st_dev == locked.st_dev &&
        now.st_ino == locked.st_ino)
      return;  // still the file the name leads to
    ::close(fd_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::FILE* OpenRecordFile(const std::string& path, std::string* why) {
  // Opened without waiting (a FIFO without a reader would hold the window),
  // checked, and only then emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st;
  auto refused = [&] {
    *why = path + ": " + FileKindText(st.st_mode) +
           "; only a regular file or a character device such as /dev/null records";
    return nullptr;
  };
  auto failed = [&](int err) {
    *why = path + ": " + Reason(err);
    if (fd >= 0) ::close(fd);
    return nullptr;
  };
  if (fd < 0) {
    const int err = errno;  // ENXIO: a FIFO without a reader, a socket
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
      return refused();
    return failed(err);
  }
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return refused();
  }
  if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) return failed(errno);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) return failed(errno);
  return file;
}

std::string WriteNewFileBeside(const std::string& path, const std::string& tag,
                               const std::string& bytes, std::string* written) {
  for (int n = 1; n <= 100; ++n) {
    const std::string name = NameBeside(path, tag, n);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return name + ": " + Reason(errno);
    int err = WriteAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      ::unlink(name.c_str());
      return name + ": " + Reason(err);
    }
    *written = name;
    return "";
  }
  return NameBeside(path, tag, 1) + ": 100 such files exist already";
}
