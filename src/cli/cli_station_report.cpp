// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_station_report.h"

#include <sys/stat.h>

#include "common/csv_field.h"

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

}  // namespace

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
  // Held from the re-read to the rename, so that runs that end together
  // each add their rows to what the other wrote.
  const FileLock lock(path_);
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
