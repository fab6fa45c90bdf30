#include "cli/cli_station_report.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kStationHeader =
    "port,device,usbSerial,module,result,confirmed,verified,of,seconds,message";

namespace {

// A day of rows at a busy station is a few megabytes; a file far beyond
// that is not a station report.
constexpr size_t kLargestReport = 64 * 1024 * 1024;

// The first line, without a UTF-8 byte-order mark a spreadsheet may have
// put before it.
std::string FirstLine(const std::string& text) {
  const size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::string line = text.substr(start, text.find('\n') - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A character device (/dev/null) holds no rows to keep; it is written in place.
bool IsDevice(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Holds the report's lock from the re-read to the rename, so that runs that
// end together each add their rows to what the other wrote. The lock is on
// the report itself (made empty when it is not there yet); a run that waited
// while another renamed a new file into its place takes the lock again on
// that one. -1 when there is nothing to lock (a device) or it cannot be
// opened: the write then says why.
class ReportLock {
 public:
  explicit ReportLock(const std::string& path) {
    for (int tries = 0; tries < 1000; ++tries) {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd_ < 0) return;
      struct stat locked, now;
      if (::fstat(fd_, &locked) != 0 || !S_ISREG(locked.st_mode)) break;
      int rc;
      do {
        rc = ::flock(fd_, LOCK_EX);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) break;
      if (::stat(path.c_str(), &now) == 0 && now.st_dev == locked.st_dev &&
          now.st_ino == locked.st_ino)
        return;  // still the file the name leads to
      ::close(fd_);
    }
    ::close(fd_);
    fd_ = -1;
  }
  ~ReportLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReportLock(const ReportLock&) = delete;
  ReportLock& operator=(const ReportLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + CsvField(fields[i]);
  return row + "\r\n";
}

std::string StationReportFile::Existing(std::string* why) const {
  why->clear();
  if (!Exists(path_) || IsDevice(path_)) return "";
  std::string text;
  *why = ReadWholeFile(path_, kLargestReport, &text);
  if (!why->empty()) return "";
  if (!text.empty() && FirstLine(text) != kStationHeader)
    *why = path_ + " is not a station report (its first line is not \"" + kStationHeader +
           "\"); name a new file";
  return text;
}

std::string StationReportFile::Check() {
  std::string why;
  Existing(&why);
  if (!why.empty()) return why;
  // Tried and let go at once: the temporary file is made again only to
  // write, so a run ended by a signal on the way leaves none behind.
  FileReplacement trial(path_);
  const std::string cannot = trial.Open();
  return cannot.empty() ? "" : "the station report cannot be written: " + cannot;
}

std::string StationReportFile::Append(const std::vector<StationRow>& rows) {
  const ReportLock lock(path_);
  std::string why;
  std::string text = Existing(&why);
  if (!why.empty()) return why;
  if (text.empty()) text = std::string(kStationHeader) + "\r\n";
  if (text.back() != '\n') text += "\r\n";
  for (const StationRow& r : rows)
    text += CsvRow({r.port, r.device, r.usbSerial, r.module, r.result, r.confirmed, r.verified,
                    r.of, r.seconds, r.message});
  FileReplacement file(path_);
  std::string cannot = file.Open();
  if (cannot.empty()) cannot = file.Commit(text);
  return cannot.empty() ? "" : "the station report cannot be written: " + cannot;
}
