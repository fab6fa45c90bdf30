// SPDX-License-Identifier: GPL-3.0-or-later
// TrafficRecord: every byte the ports write and read, to a CSV file.
//
// Header "time,port,direction,hex,text"; one row per write, per batch read
// and per port event: time in local ISO 8601 with milliseconds and offset,
// the COM name, "TX", "RX" or "EVENT", the bytes as upper-case hex pairs,
// and the bytes as text (Latin-1, control bytes as "<06>"; for an event,
// what happened). Fields are quoted as RFC 4180 asks; lines end in CR LF.
//
// Rows are buffered; Flush writes them out (the window calls it every
// second and after each write job). A failed write, or a file that was
// removed or replaced, stops the record: the file is closed and OnStopped
// is told why, once.
//
// Threading: every member may be called from any thread (rows come from the
// ports' writers and receive threads); OnStopped runs on the thread that
// found the failure, without the record's lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

class TrafficRecord {
 public:
  enum class Direction { Tx, Rx };

  TrafficRecord() = default;
  ~TrafficRecord();
  TrafficRecord(const TrafficRecord&) = delete;
  TrafficRecord& operator=(const TrafficRecord&) = delete;

  // Starts a new record in `path` (an existing file is emptied first),
  // ending any other. Returns "" or why the file cannot be written. Never
  // waits: a FIFO, socket or folder is refused untouched; a character device
  // (/dev/null) is written where it is.
  std::string Start(const std::string& path);
  // Writes what is buffered and closes the file.
  void Stop();
  bool Recording() const;
  std::string Path() const;

  void Bytes(const std::string& port, Direction direction, const char* data, size_t size);
  void Event(const std::string& port, const std::string& what);
  void Flush();

  std::function<void(const std::string& why)> OnStopped;
  // The clock of the time column; tests set it.
  std::function<std::chrono::system_clock::time_point()> Now = [] {
    return std::chrono::system_clock::now();
  };

  // The pieces of a row, for tests and other writers.
  static std::string TimeText(std::chrono::system_clock::time_point time);
  static std::string HexText(const char* data, size_t size);
  static std::string PlainText(const char* data, size_t size);  // UTF-8

 private:
  void Row(const std::string& port, const char* direction, const std::string& hex,
           const std::string& text);
  // With the lock held: closes the file and returns why, for OnStopped.
  std::string Fail(const std::string& why);
  bool StillOurFile() const;  // with the lock held

  mutable std::mutex mutex_;
  std::atomic<bool> recording_{false};  // file_ is open: lets a port skip the lock when not
  std::FILE* file_ = nullptr;
  std::string path_;
  unsigned long long device_ = 0;  // the file's identity at the start
  unsigned long long inode_ = 0;
};
