// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files read and written in one call, for the window's and the
// command line's file items. Each returns "" on success, or the path and
// the system's reason ("x.json: No such file or directory").
//
// Reading takes regular files only, up to a bound the caller gives: a FIFO,
// a device (/dev/zero), a socket or a directory is refused without being
// read, and the open never waits (O_NONBLOCK).
//
// Writing never destroys what was there: the bytes go to a temporary file
// beside the target, which replaces the target by a rename only once every
// byte is written and synced. A failed write leaves the old file as it was,
// and its message says so. The new file keeps the old one's mode, owner and
// group; a file the user may not write is refused. A replaced file is a new
// file: another hard link to the old one keeps the old bytes. A file the
// user may write in a folder the user may not is written in place (a failed
// write then says the file is incomplete). A symbolic link is followed: the
// file it points to is replaced and the link stays; in a sticky folder that
// everyone may write (/tmp), only a link of the user's own or of the
// folder's owner is followed. A character device (/dev/null, /dev/full) is
// written in place, never replaced; a FIFO, socket, block device or
// directory is refused (writing to a FIFO could wait for ever for a
// reader). "-", /dev/stdout, /dev/stderr and /dev/fd/N (or /proc/self/fd/N)
// are written through that descriptor of this process, where it stands (an
// appended file gets the bytes at its end); another process's descriptor
// is refused.
//
// The POSIX implementation is whole_file_posix.cpp; another platform gives
// its own beside it (CMake chooses).
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

std::string ReadWholeFile(const std::string& path, size_t largest, std::string* bytes);
std::string WriteWholeFile(const std::string& path, const std::string& bytes);

// A whole-file write in two steps, for a caller that checks the target
// before it does the work whose result goes there: Open checks the target
// and makes the temporary file; Commit writes and replaces. Destroyed
// without a Commit, the temporary file is removed and the target untouched.
class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  std::string Open();
  std::string Commit(const std::string& bytes);

 private:
  std::string Failed(const std::string& reason);
  void Discard();

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // the file it names, after symbolic links
  std::string temp_;    // beside target_; empty when writing in place
  int fd_ = -1;
  bool existed_ = false;  // a file was there to keep
  bool inPlace_ = false;  // a regular file written in place (POSIX: its folder is read-only)
};

// Holds an exclusive lock on the file `path` names for one scope, for a
// file that is re-read, extended and replaced by several programs at once
// (the station report): each takes its turn from the re-read to the
// replace. A file that is not there yet is made, empty. A lock on a file
// that another holder has since replaced is taken again on the new one.
// Nothing is locked for what is not a regular file, or where the file
// cannot be opened (the write that follows says why). POSIX: flock; on
// Windows nothing is locked yet.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// A file to write a record to as it grows (the traffic record): created, or
// emptied once it is known to be a regular file; opened without waiting. A
// FIFO, socket, block device or folder is refused untouched, a character
// device (/dev/null) is written where it is. nullptr, with *why, when not.
std::FILE* OpenRecordFile(const std::string& path, std::string* why);

// What a file that is not a regular file is, for messages: "a FIFO (named
// pipe)", "a character device", "a folder" ... (`mode` as stat gives it).
std::string FileKindText(unsigned mode);

// Why a file of `size` bytes is not read: more than `largest`.
std::string TooLargeText(const std::string& path, unsigned long long size, size_t largest);

// The read loop both platforms share: `readSome` reads up to `size` bytes
// into `buffer` and returns the count, 0 at the end, or -1 with the
// system's reason in *error. Reads to the end, or fails once more than
// `largest` bytes came (the file grew since it was measured); *bytes gets
// them only on success.
using ReadSome = std::function<long(char* buffer, size_t size, std::string* error)>;
std::string ReadToEnd(const std::string& path, size_t largest, const ReadSome& readSome,
                      std::string* bytes);

// Writes `bytes` to a new file beside `path`, named with `tag` before the
// extension ("m.hex", "partial" -> "m.partial.hex", then "m.partial-2.hex"
// ...), never over an existing file. *written is the name used.
std::string WriteNewFileBeside(const std::string& path, const std::string& tag,
                               const std::string& bytes, std::string* written);
// The n-th such name ("m.partial.hex", then "m.partial-2.hex" ...).
std::string NameBeside(const std::string& path, const std::string& tag, int n);
