// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/cli_report.h"
#include "common/program_version.h"
#include "production/result_text.h"
#include "record/record_store.h"

namespace {

using Kind = CliReport::ErrorKind;

// The options that only mean something with --record-to.
const char* const kRecordOnly[] = {"--station", "--operator", "--label", "--labels", "--ask-label"};

// The command line after the command, as the options hold it.
std::string OptionsText(const CliOptions& options) {
  // The options come out in the map's order, by name, not as typed; plain words follow. Example:
  // --verify, --port COM5 and a.bin give "--port COM5 --verify a.bin".
  std::string text;
  for (const auto& [name, values] : options.given)
    for (const std::string& value : values)
      text += (text.empty() ? "" : " ") + name + (value.empty() ? "" : " " + value);
  for (const std::string& word : options.words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// An empty count is stored as -1.
int Number(const std::string& count) { return count.empty() ? -1 : std::stoi(count); }

}  // namespace

bool NamesTheRecord(const CliOptions& options) {
  if (options.Has("--record-to")) return true;
  for (const char* option : kRecordOnly)
    if (options.Has(option)) return true;
  return false;
}

bool ParseLabels(const std::string& list, const std::vector<std::string>& ports,
                 std::vector<std::string>* labels, std::string* fault) {
  // Every port starts with an empty label, so ports the list leaves out have "".
  labels->assign(ports.size(), "");
  std::vector<bool> given(ports.size(), false);
  std::istringstream in(list);
  for (std::string pair; std::getline(in, pair, ',');) {
    const size_t equals = pair.find('=');
    // Refuses "COM5", "=A17", "COM5=" and an empty item between two commas.
    if (equals == std::string::npos || equals == 0 || equals + 1 == pair.size()) {
      *fault =
          "--labels takes PORT=LABEL pairs split by commas, such as --labels COM5=A17,COM6=A18";
      return false;
    }
    const std::string port = pair.substr(0, equals);
    size_t i = 0;
    while (i < ports.size() && ports[i] != port) ++i;
    if (i == ports.size()) {
      *fault = "--labels names " + ShownLine(port) + ", which is not one of the run's ports";
      return false;
    }
    if (given[i]) {
      *fault = "--labels names " + ShownLine(port) + " twice";
      return false;
    }
    given[i] = true;
    (*labels)[i] = pair.substr(equals + 1);
  }
  return true;
}

CliRecorder::CliRecorder() = default;
CliRecorder::~CliRecorder() = default;

int CliRecorder::Open(const CliOptions& options, const std::vector<std::string>& ports,
                      CliReport& report) {
  if (!options.Has("--record-to")) {
    // Names the first record-only option found, in the order of kRecordOnly.
    for (const char* option : kRecordOnly)
      if (options.Has(option))
        return report.Error(Kind::Usage, std::string(option) + " needs --record-to URL");
    return 0;
  }
  ports_ = ports;
  // Labels are checked before the store is opened, so a bad label fails without reaching the
  // record.
  if (int status = GivenLabels(options, ports, report)) return status;
  std::string error;
  bool usage = false;
  // `usage` tells whether the fault lies in the URL given, which picks a usage error (with its
  // --help hint) over a file error; both end with status 2.
  store_ = RecordStore::Open(options.Value("--record-to"), &error, &usage);
  if (!store_)
    return report.Error(usage ? Kind::Usage : Kind::File,
                        "the production record cannot be used: " + error);
  run_.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Without --station the machine's host name stands as the station.
  run_.station = options.Value("--station", QSysInfo::machineHostName().toStdString());
  run_.operatorName = options.Value("--operator");
  run_.command = options.command;
  run_.options = OptionsText(options);
  run_.programVersion = VersionLine("daxo-cli");
  if (options.Has("--ask-label"))
    if (int status = AskedLabels(ports, report)) return status;
  // Taken after any labels were typed, so waiting for them is not counted in the run.
  run_.started = RecordTimeNow();
  // What was written, named and fingerprinted as the file was read.
  if ((options.command == "write-memory" || options.command == "apply") && !options.words.empty()) {
    QFile file(QString::fromStdString(options.words[0]));
    if (file.open(QIODevice::ReadOnly)) {
      sourceName_ = QFileInfo(file).fileName().toStdString();
      sourceSha256_ = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                          .toHex()
                          .toStdString();
    }
  }
  return 0;
}

int CliRecorder::GivenLabels(const CliOptions& options, const std::vector<std::string>& ports,
                             CliReport& report) {
  // Sized to the ports even with no label option, so that ModuleEnded can index it for every
  // module.
  labels_.assign(ports.size(), "");
  // The bools add as 0 or 1.
  const int ways = options.Has("--label") + options.Has("--labels") + options.Has("--ask-label");
  if (ways > 1)
    return report.Error(Kind::Usage, "--label, --labels and --ask-label: give one of them");
  std::string fault;
  if (options.Has("--label")) {
    if (ports.size() != 1)
      return report.Error(
          Kind::Usage, "--label names one module; with several ports, --labels COM5=A17,COM6=A18");
    labels_[0] = options.Value("--label");
  } else if (options.Has("--labels")) {
    if (!ParseLabels(options.Value("--labels"), ports, &labels_, &fault))
      return report.Error(Kind::Usage, fault);
  }
  return 0;
}

int CliRecorder::AskedLabels(const std::vector<std::string>& ports, CliReport& report) {
  // A scanner types the label and Enter, as a person would.
  for (size_t i = 0; i < ports.size(); ++i) {
    std::fprintf(stderr, "label of the module on %s: ", ports[i].c_str());
    std::fflush(stderr);
    std::string line;
    // Input that ends before every port has its label is a usage error; an empty line is taken as
    // an empty label.
    if (!std::getline(std::cin, line))
      return report.Error(Kind::Usage, "--ask-label: no label came for " + ports[i]);
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    labels_[i] = line;
  }
  return 0;
}

std::string CliRecorder::ModuleEnded(size_t module, const StationRow& row,
                                     const RecordedModule& recorded) {
  // Without a store nothing is recorded and no fault is returned.
  if (!store_) return "";
  RecordModule m;
  m.port = row.port;
  m.device = row.device;
  m.usbSerial = row.usbSerial;
  m.moduleVersion = row.module;
  m.label = labels_[module];
  m.result = row.result;
  // The row holds its counts as text.
  m.confirmed = Number(row.confirmed);
  m.verified = Number(row.verified);
  m.of = Number(row.of);
  m.seconds = recorded.seconds;
  m.message = row.message;
  m.started = recorded.started;
  m.ended = recorded.ended;
  // Source name and hash go only with modules that had bytes written.
  if (!recorded.written.empty()) {
    m.sourceName = sourceName_;
    m.sourceSha256 = sourceSha256_;
  }
  m.written = recorded.written;
  m.read = recorded.read;
  const std::string why = store_->AddModule(run_, m);
  if (!why.empty()) {
    // ModuleEnded runs on the modules' threads, so the first fault is kept under the mutex; each
    // call still returns its own.
    std::lock_guard<std::mutex> lock(mutex_);
    if (firstFault_.empty()) firstFault_ = row.port + ": " + why;
  }
  return why;
}

std::string CliRecorder::Finish(int exitStatus) {
  if (!store_) return "";
  run_.ended = RecordTimeNow();
  run_.exitStatus = exitStatus;
  const std::string why = store_->EndRun(run_);
  std::lock_guard<std::mutex> lock(mutex_);
  // A fault at the run's end is kept only when no module failed first; the result is "" only when
  // every row and the end were kept.
  if (firstFault_.empty() && !why.empty()) firstFault_ = "the run's end: " + why;
  return firstFault_;
}
