// SPDX-License-Identifier: GPL-3.0-or-later
// The station report: one CSV row per module a run worked on (RFC 4180:
// fields quoted where they hold a comma, a quote or a line end, rows ended
// by CR LF; UTF-8), under the header
//   port,device,usbSerial,module,result,confirmed,verified,of,seconds,message
// A file that exists with that header gets the new rows after its own, so a
// day's runs build one file; a file with any other first line is refused
// before a module is touched. The file is replaced whole through a
// temporary file beside it: a failed write leaves it as it was. Runs that
// end together take turns: a lock on the report is held from the re-read
// to the rename, so no run's rows are lost.
#pragma once

#include <string>
#include <vector>

#include "common/whole_file.h"

struct StationRow {
  std::string port;       // "COM5"
  std::string device;     // "/dev/ttyUSB0"
  std::string usbSerial;  // the adapter's serial number, "" when none
  std::string module;     // the module's version text, "" when not known
  std::string result;     // "ok" or a code ("no-answer", "line-lost", ...)
  std::string confirmed;  // counts, "" where they do not apply
  std::string verified;
  std::string of;
  std::string seconds;  // "4.1"
  std::string message;  // the first fault in words, "" when ok
};

// The header line, without its line end.
extern const char* const kStationHeader;

// One row with its CR LF.
std::string CsvRow(const std::vector<std::string>& fields);

class StationReportFile {
 public:
  explicit StationReportFile(std::string path) : path_(std::move(path)) {}

  // Before the work: "" when the rows can go there, else why not (the file
  // is another table, cannot be read or cannot be written).
  std::string Check();
  // After the work: the file as it is now (read again, so rows another run
  // added meanwhile stay) with `rows` after it; "" or why not.
  std::string Append(const std::vector<StationRow>& rows);

 private:
  // The file's text now, "" for a file that is not there; why it cannot be
  // used goes to *why.
  std::string Existing(std::string* why) const;

  std::string path_;
};
