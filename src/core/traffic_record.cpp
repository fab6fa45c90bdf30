// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/traffic_record.h"

#include <sys/stat.h>

#include <QDateTime>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/csv_field.h"
#include "common/hex_text.h"
#include "common/whole_file.h"

namespace {

// Called right after the failing call, before anything else can change errno.
std::string Reason(int err) { return std::strerror(err); }

}  // namespace

TrafficRecord::~TrafficRecord() { Stop(); }

std::string TrafficRecord::Start(const std::string& path) {
  // Any earlier record is closed before the new file is opened, even if the open then fails.
  Stop();
  std::string why;
  std::FILE* file = OpenRecordFile(path, &why);
  if (!file) return why;
  // The device and inode are taken from the open file, so Flush can later tell whether the path
  // still names this same file.
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0) {
    why = path + ": " + Reason(errno);
    std::fclose(file);
    return why;
  }
  // The header is written and flushed at once, so a file that cannot take data fails here with a
  // reason. sizeof minus 1 leaves out the terminating NUL.
  static const char kHeader[] = "time,port,direction,hex,text\r\n";
  if (std::fwrite(kHeader, 1, sizeof kHeader - 1, file) != sizeof kHeader - 1 ||
      std::fflush(file) != 0) {
    why = path + ": " + Reason(errno);
    std::fclose(file);
    return why;
  }
  // The file is opened and checked outside the lock. The lock is held only to publish file_, the
  // path and the identity together.
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = file;
  recording_.store(true);
  path_ = path;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return "";
}

void TrafficRecord::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  recording_.store(false);
  path_.clear();
}

bool TrafficRecord::Recording() const { return recording_.load(); }

std::string TrafficRecord::Path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

void TrafficRecord::Bytes(const std::string& port, Direction direction, const char* data,
                          size_t size) {
  // The atomic check skips the hex and text formatting while nothing is recorded. Row checks file_
  // again under the lock, because a Stop can come in between.
  if (!Recording()) return;
  Row(port, direction == Direction::Tx ? "TX" : "RX", HexText(data, size), PlainText(data, size));
}

void TrafficRecord::Event(const std::string& port, const std::string& what) {
  if (Recording()) Row(port, "EVENT", "", what);
}

void TrafficRecord::Row(const std::string& port, const char* direction, const std::string& hex,
                        const std::string& text) {
  std::string why;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    // The time is taken under the lock, so the rows' times keep their order.
    const std::string row = TimeText(Now()) + "," + CsvField(port) + "," + direction + "," + hex +
                            "," + CsvField(text) + "\r\n";
    // A short write ends the record at once. Later rows find file_ null and return, so OnStopped
    // is told once.
    if (std::fwrite(row.data(), 1, row.size(), file_) != row.size()) why = Fail(Reason(errno));
  }
  // OnStopped runs after the lock is released, so a handler may call Start, Stop or Path without
  // blocking on the non-recursive mutex.
  if (!why.empty() && OnStopped) OnStopped(why);
}

void TrafficRecord::Flush() {
  std::string why;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    if (std::fflush(file_) != 0) {
      why = Fail(Reason(errno));
    } else if (!StillOurFile()) {
      why = Fail("the file was removed or replaced");
    }
  }
  if (!why.empty() && OnStopped) OnStopped(why);
}

bool TrafficRecord::StillOurFile() const {
  struct stat st;
  // This uses stat on the path, not fstat on the open file. A removed path then fails, and a file
  // put in its place has another inode.
  return ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

std::string TrafficRecord::Fail(const std::string& why) {
  const std::string text = path_ + ": " + why;
  std::fclose(file_);  // what could not be written is gone with the file's state
  file_ = nullptr;
  recording_.store(false);
  path_.clear();
  return text;
}

std::string TrafficRecord::TimeText(std::chrono::system_clock::time_point time) {
  // Qt's local time follows TZ as the C library does, on every platform.
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count(),
      Qt::LocalTime);
  // offsetFromUtc gives seconds. An offset of -19800 s is -330 minutes, so absolute is 330 and the
  // zone is "-05:30".
  const int offset = local.offsetFromUtc() / 60;  // minutes east of UTC
  const int absolute = offset < 0 ? -offset : offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', absolute / 60,
                absolute % 60);
  return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString() + zone;
}

std::string TrafficRecord::HexText(const char* data, size_t size) { return HexBytes(data, size); }

std::string TrafficRecord::PlainText(const char* data, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    // C1 controls 0x80 to 0x9F are bracketed like C0. Bytes 0xA0 and up become two UTF-8 bytes,
    // for example 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
      text += BracketedByte(byte);
    } else if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {  // Latin-1 to UTF-8
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}
