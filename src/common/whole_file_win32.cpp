// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and writes on Windows: the same promises as on POSIX
// (a temporary file beside the target, renamed over it only once every byte
// is written and flushed; only regular files read, within a bound), with the
// C runtime's descriptors and MoveFileEx. Windows has no FIFOs or device
// nodes among ordinary paths; a reserved device name ("NUL") is written in
// place as a character device is.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/whole_file.h"

namespace {

// Turns a C runtime errno into the system's text for it, as the POSIX side does.
std::string Reason(int err) { return std::strerror(err); }

// Turns a Windows error code into the system's own text, trimming the trailing CR, LF and full
// stop that FormatMessage adds. When the system has no text (n is 0), it gives "system error 5"
// for code 5, so a message never ends empty.
std::string SystemReason(DWORD code) {
  char text[256] = {};
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() &&
         (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.'))
    reason.pop_back();
  return reason.empty() ? "system error " + std::to_string(code) : reason;
}

// Every byte, or the errno. Writes go in pieces of at most 1 GiB because _write takes an unsigned
// int count. A write that moves nothing is reported as ENOSPC rather than tried again, so the loop
// cannot spin.
int WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - done, 1u << 30);
    const int n = ::_write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A reserved device name ("NUL") is a path that has no file attributes but that QueryDosDevice
// knows. An existing file or folder is never taken for a device.
bool IsDeviceName(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return false;
  char device[512];
  return ::QueryDosDeviceA(path.c_str(), device, sizeof device) != 0;
}

}  // namespace

// Windows paths can only be a folder, a character device or a regular file here; any other mode is
// "not a regular file".
std::string FileKindText(unsigned mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "a folder";
  if ((mode & _S_IFMT) == _S_IFCHR) return "a character device";
  if ((mode & _S_IFMT) == _S_IFREG) return "a regular file";
  return "not a regular file";
}

// The kind and size are checked by path before the open. ReadToEnd still fails if the file grew
// past `largest` between the stat and the read.
std::string ReadWholeFile(const std::string& path, size_t largest, std::string* bytes) {
  struct _stat64 st;
  if (::_stat64(path.c_str(), &st) != 0) return path + ": " + Reason(errno);
  if ((st.st_mode & _S_IFMT) != _S_IFREG)
    return path + ": " + FileKindText(st.st_mode) + ", not a regular file";
  if (static_cast<unsigned long long>(st.st_size) > largest) {
    return TooLargeText(path, static_cast<unsigned long long>(st.st_size), largest);
  }
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return path + ": " + Reason(errno);
  const std::string why = ReadToEnd(
      path, largest,
      [fd](char* buffer, size_t size, std::string* error) -> long {
        // 0 at the end and -1 with the errno's text, as ReadToEnd expects of readSome.
        const int n = ::_read(fd, buffer, static_cast<unsigned>(size));
        if (n < 0) *error = Reason(errno);
        return n;
      },
      bytes);
  ::_close(fd);
  return why;
}

// Closes the descriptor and removes the temporary file if there is one. Open calls it first, so a
// second Open starts from nothing.
void FileReplacement::Discard() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::_unlink(temp_.c_str());
  temp_.clear();
}

std::string FileReplacement::Open() {
  Discard();
  existed_ = false;
  // The path is used as given: no links are followed here.
  target_ = path_;
  // This comes before the stat because a device name has no attributes. temp_ stays empty, which
  // is how Commit knows to write in place.
  if (IsDeviceName(target_)) {  // "NUL": written where it is
    fd_ = ::_open(target_.c_str(), _O_WRONLY | _O_BINARY);
    return fd_ < 0 ? Failed(Reason(errno)) : "";
  }
  struct _stat64 st;
  // A missing file (ENOENT) is a new file and existed_ stays false. Any other stat error fails,
  // and an existing folder is refused.
  if (::_stat64(target_.c_str(), &st) == 0) {
    if ((st.st_mode & _S_IFMT) != _S_IFREG)
      return Failed(FileKindText(st.st_mode) + "; only a regular file is written");
    existed_ = true;
  } else if (errno != ENOENT) {
    return Failed(Reason(errno));
  }
  // Names are tried beside the target with this process's id and n from 0 to 99. With id 4120,
  // "m.hex" gets "m.hex.daxo-save-4120-0", then "-1" and so on. _O_EXCL turns a name already taken
  // into EEXIST and the next n is tried. The loop ends at the first success.
  for (int n = 0; n < 100 && fd_ < 0; ++n) {
    const std::string temp =
        target_ + ".daxo-save-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n);
    fd_ = ::_open(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd_ >= 0)
      temp_ = temp;
    else if (errno != EEXIST)
      return Failed(Reason(errno));
  }
  return fd_ < 0 ? Failed("no temporary file could be made beside it") : "";
}

// Once the bytes are written, a temporary file is flushed with _commit before it is closed and
// moved. If any step fails before the move, temp_ stays set, so the temporary file can still be
// removed and the target is untouched.
std::string FileReplacement::Commit(const std::string& bytes) {
  if (fd_ < 0) return Failed("not open");
  if (const int err = WriteAll(fd_, bytes)) return Failed(Reason(err));
  // No temporary file means Open chose a device such as NUL.
  if (temp_.empty()) {  // a device, written in place
    const int closed = ::_close(fd_);
    fd_ = -1;
    return closed == 0 ? "" : Failed(Reason(errno));
  }
  if (::_commit(fd_) != 0) return Failed(Reason(errno));
  const int closed = ::_close(fd_);
  fd_ = -1;
  if (closed != 0) return Failed(Reason(errno));
  // MOVEFILE_WRITE_THROUGH returns only once the move is on disk. A failure is in GetLastError,
  // not errno, hence SystemReason.
  if (!::MoveFileExA(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Failed(SystemReason(::GetLastError()));
  // The temporary name is now the target, so Discard must not remove it.
  temp_.clear();
  return "";
}

// An existing path that is neither a regular file nor a device name is refused untouched. fopen
// "wb" then creates the file or empties it.
std::FILE* OpenRecordFile(const std::string& path, std::string* why) {
  struct _stat64 st;
  if (::_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG &&
      !IsDeviceName(path)) {
    *why = path + ": " + FileKindText(st.st_mode) + "; only a regular file records";
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) *why = path + ": " + Reason(errno);
  return file;
}

// Not yet on Windows: runs that end together on one report there may
// still lose rows (whole_file.h).
FileLock::FileLock(const std::string&) {}
// fd_ stays -1, so nothing is locked or closed.
FileLock::~FileLock() = default;

// Tries the names NameBeside gives for n = 1 to 100. _O_EXCL never overwrites a file: EEXIST moves
// on to the next n. If the write, flush or close fails, the half-written file is removed.
std::string WriteNewFileBeside(const std::string& path, const std::string& tag,
                               const std::string& bytes, std::string* written) {
  for (int n = 1; n <= 100; ++n) {
    const std::string name = NameBeside(path, tag, n);
    const int fd =
        ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return name + ": " + Reason(errno);
    int err = WriteAll(fd, bytes);
    // The bytes are flushed to disk before the close, as the POSIX side does with fsync.
    if (err == 0 && ::_commit(fd) != 0) err = errno;
    if (::_close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      ::_unlink(name.c_str());
      return name + ": " + Reason(err);
    }
    *written = name;
    return "";
  }
  return NameBeside(path, tag, 1) + ": 100 such files exist already";
}
