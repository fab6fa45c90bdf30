// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/production_record_item.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSysInfo>
#include <QUuid>
#include <memory>

#include "common/hex_text.h"
#include "common/message_boxes.h"
#include "common/program_version.h"
#include "core/job_outcome.h"
#include "core/module_core.h"
#include "core/outcome_words.h"
#include "production/confirmed_bytes.h"
#include "production/module_programmer.h"
#include "production/result_text.h"
#include "record/record_store.h"
#include "serial/modal_dialogs.h"
#include "serial/port_info.h"
#include "serial/serial_comms.h"
#include "serial/settings_store.h"

namespace {

constexpr char kTitle[] = "Production Record";

// Reads the store afresh on each call, so a choice kept in Choose applies at once.
std::string Stored(const char* name) {
  return PortSettingsStore(ProductionRecordItem::kStoreKey).ReadString(name);
}

// The result's code as the command line's station rows give it.
std::string ResultCode(const ProgramResult& result) {
  // AllGood is checked first, so differences decide only when the result is not all good.
  if (result.AllGood()) return "ok";
  if (!result.differences.empty()) return "differ";
  return "failed";
}

// Gives an empty string when the file cannot be opened; otherwise the whole file is read and
// hashed.
std::string Sha256Of(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return "";
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

ProductionRecordItem::ProductionRecordItem(const ToolContext& context) : context_(context) {
  item_ = new QAction(QStringLiteral("Production &Record..."), &context_.window);
  item_->setObjectName(QStringLiteral("ProductionRecord1"));
  context_.fileMenu.insertAction(&context_.portSettingsItem, item_);
  QObject::connect(item_, &QAction::triggered, item_, [this] { Choose(); });
}

// Recording is on exactly when a non-empty "Url" is kept.
bool ProductionRecordItem::Recording() const { return !Stored("Url").empty(); }

void ProductionRecordItem::Choose() {
  QDialog dialog(&context_.window);
  dialog.setObjectName(QStringLiteral("ProductionRecordDialog"));
  dialog.setWindowTitle(QString::fromLatin1(kTitle));
  auto* form = new QFormLayout(&dialog);
  auto* url = new QLineEdit(QString::fromStdString(Stored("Url")), &dialog);
  url->setObjectName(QStringLiteral("RecordUrl"));
  url->setPlaceholderText(QStringLiteral("sqlite:FILE or postgresql://HOST/DATABASE"));
  url->setMinimumWidth(360);
  auto* station = new QLineEdit(QString::fromStdString(Stored("Station")), &dialog);
  station->setObjectName(QStringLiteral("RecordStation"));
  station->setPlaceholderText(QSysInfo::machineHostName());
  auto* ask = new QCheckBox(QStringLiteral("Ask the module's &label before each module"), &dialog);
  ask->setObjectName(QStringLiteral("RecordAskLabel"));
  ask->setChecked(Stored("AskLabel") == "1");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(QStringLiteral("&Database:"), url);
  form->addRow(QStringLiteral("&Station:"), station);
  form->addRow(ask);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A database is tried before it is kept: the dialog stays open on a fault.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    // An empty address turns recording off and is kept without trying to open anything.
    const std::string chosen = url->text().trimmed().toStdString();
    if (!chosen.empty()) {
      std::string error;
      bool usage = false;
      // The store is only opened as a trial here; it is discarded at once.
      if (!RecordStore::Open(chosen, &error, &usage)) {
        Boxes().Show(kTitle, "The production record cannot be used: " + error + ".",
                     BoxIcon::Warning, BoxButtons::Ok);
        // Returning without accept leaves the dialog open for a correction.
        return;
      }
    }
    // Address, station and the ask choice are written together. On a failure the dialog stays open
    // and nothing is accepted.
    const std::string why =
        PortSettingsStore(kStoreKey).WriteAll({{"Url", chosen},
                                               {"Station", station->text().trimmed().toStdString()},
                                               {"AskLabel", ask->isChecked() ? "1" : "0"}});
    if (!why.empty()) {
      Boxes().Show(kTitle, "The choice cannot be kept: " + why + ".", BoxIcon::Warning,
                   BoxButtons::Ok);
      return;
    }
    dialog.accept();
  });
  Dialogs().Exec(dialog);
}

bool ProductionRecordItem::Begin(Start* start) {
  // Both clocks are taken before the label question, so a module's seconds include the time spent
  // answering.
  start->started = RecordTimeNow();
  start->startedMs = QDateTime::currentMSecsSinceEpoch();
  // Without recording or the ask choice, Begin succeeds with an empty label.
  if (!Recording() || Stored("AskLabel") != "1") return true;
  QInputDialog ask(&context_.window);
  ask.setObjectName(QStringLiteral("ModuleLabelQuestion"));
  ask.setWindowTitle(QString::fromLatin1(kTitle));
  ask.setLabelText(QStringLiteral("The module's label:"));
  // Cancelling the question is the only way Begin returns false; the callers then queue nothing.
  if (Dialogs().Exec(ask) != QDialog::Accepted) return false;
  start->label = ask.textValue().trimmed().toStdString();
  return true;
}

RecordRun ProductionRecordItem::NewRun(const Start& start, const std::string& command,
                                       const std::string& options, bool good) const {
  RecordRun run;
  // A fresh identifier each time: every kept module is recorded as a run of its own.
  run.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  run.station = Stored("Station");
  // An empty station falls back to the host name, the same one the dialog shows as a placeholder.
  if (run.station.empty()) run.station = QSysInfo::machineHostName().toStdString();
  run.command = command;
  run.options = options;
  run.programVersion = VersionLine("daxo-eval");
  run.started = start.started;
  run.ended = RecordTimeNow();
  run.exitStatus = good ? 0 : 1;
  return run;
}

RecordModule ProductionRecordItem::NewModule(const Start& start, const RecordRun& run) const {
  RecordModule m;
  // Without a main port, the port, device and serial fields keep their defaults.
  if (SerialComms* port = context_.mainPort()) {
    const PortDescription description = DescribePort(port->GetPort());
    m.port = port->GetPort();
    m.device = description.device;
    m.usbSerial = description.serialNumber;
  }
  m.label = start.label;
  // Wall-clock milliseconds: a start at 1000 and now at 3500 gives 2.5 s.
  m.seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - start.startedMs) / 1000.0;
  m.started = start.started;
  m.ended = run.ended;
  return m;
}

void ProductionRecordItem::Keep(const RecordRun& run, const RecordModule& module) {
  std::string error;
  bool usage = false;
  // The store is opened for each module. EndRun is tried only after AddModule succeeded, and any
  // error, including one from Open, becomes the single warning.
  std::unique_ptr<RecordStore> store = RecordStore::Open(Stored("Url"), &error, &usage);
  if (store) error = store->AddModule(run, module);
  if (store && error.empty()) error = store->EndRun(run);
  if (!error.empty())
    Boxes().Show(kTitle, "The production record of this module was not kept: " + error + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
}

void ProductionRecordItem::ProfileApplied(const Start& start, const std::string& path,
                                          const MemoryBytes& bytes, const ProgramResult& result) {
  if (!Recording()) return;
  const RecordRun run = NewRun(start, "apply", path, result.AllGood());
  RecordModule m = NewModule(start, run);
  m.result = ResultCode(result);
  m.confirmed = result.bytesConfirmed;
  // -1 marks a result that was not verified, as opposed to a count of 0.
  m.verified = result.verified ? result.bytesVerified : -1;
  m.of = result.bytesTotal;
  m.message = result.AllGood() ? "" : result.stoppedBecause;
  m.sourceName = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  m.sourceSha256 = Sha256Of(path);
  m.written = ConfirmedBytes(bytes, result);
  Keep(run, m);
}

bool ProductionRecordItem::BeginPageWrite(JobKind kind, int first, int count,
                                          const std::string& caption) {
  if (!Recording()) return true;
  PageWrite write;
  if (!Begin(&write.start)) return false;
  write.caption = caption.empty() ? "Memory job" : caption;
  write.kind = kind;
  write.first = first;
  write.count = count;
  // Only addresses below kMemorySize are taken, and slots that HexByteValue rejects (negative) are
  // left out.
  for (int address = first; address < first + count && address < ModuleCore::kMemorySize;
       ++address) {
    const int value = HexByteValue(context_.core.Slot(address));
    if (value >= 0) write.toWrite[address] = static_cast<uint8_t>(value);
  }
  // Queued in start order; JobEnded matches each result against the front of the queue by kind,
  // first and count.
  jobs_.push_back(std::move(write));
  return true;
}

void ProductionRecordItem::JobEnded(const JobResult& result) {
  // Jobs end in the order they started; a job of the programmer or a read
  // has no page write waiting for it.
  if (jobs_.empty() || result.kind != jobs_.front().kind || result.first != jobs_.front().first ||
      result.count != jobs_.front().count)
    return;
  const PageWrite write = std::move(jobs_.front());
  jobs_.pop_front();
  // The entry is already popped, so a job that sent nothing for lack of a port leaves no record
  // and no stale queue entry.
  if (result.sent == 0 && result.end == JobEnd::NoPort) return;  // nothing went out
  const bool blind = result.kind == JobKind::BlindWrite;
  const int done = static_cast<int>(result.writtenAt.size());
  // Good only when every byte of the range appears in `writtenAt`.
  const bool good = done == result.count;
  // The options name the caption and the first and last address. For example, first 16 and count 4
  // give the addresses 16 and 19.
  const RecordRun run = NewRun(write.start, "write-memory",
                               write.caption + " " + AddressName(write.first) + "-" +
                                   AddressName(write.first + write.count - 1),
                               good);
  RecordModule m = NewModule(write.start, run);
  m.sourceName = run.options;  // what was written: the button and its range
  m.result = good ? "ok" : "failed";
  m.confirmed = done;
  m.of = result.count;
  if (!good) {
    // One line: the box's paragraphs side by side.
    m.message = QString::fromStdString(UnconfirmedBytesText(result))
                    .replace(QStringLiteral("\n\n"), QStringLiteral(" "))
                    .toStdString();
    // Fallback text, for example "3 of 8 bytes confirmed (...)", with "sent" instead for blind
    // writes.
    if (m.message.empty())
      m.message = std::to_string(done) + " of " + std::to_string(result.count) + " bytes " +
                  (blind ? "sent" : "confirmed") + " (" + Words(result.end).box + ")";
  }
  // Only addresses reported as written that also had a readable value at the start are recorded.
  for (int address : result.writtenAt) {
    const auto value = write.toWrite.find(address);
    if (value != write.toWrite.end()) m.written[address] = value->second;
  }
  Keep(run, m);
}

bool ProductionRecordItem::BeginTypedWrite(const std::string& command, const std::string& address,
                                           const std::string& value) {
  if (!Recording()) return true;
  PageWrite write;
  if (!Begin(&write.start)) return false;
  write.caption = "Write EEPROM";
  write.command = command;
  const int at = HexByteValue(address);
  const int byte = HexByteValue(value);
  // If the address or value is not a hex byte, nothing is put in `toWrite`.
  if (at >= 0 && byte >= 0) {
    write.first = at;
    write.count = 1;
    write.toWrite[at] = static_cast<uint8_t>(byte);
  }
  // Only one typed write waits at a time; a newer one replaces it.
  typed_ = std::move(write);
  return true;
}

void ProductionRecordItem::CommandEnded(const CommandReport& report) {
  // Matched by the exact command text; other command reports are ignored.
  if (!typed_ || report.command != typed_->command) return;
  const PageWrite write = std::move(*typed_);
  typed_.reset();
  // Both a confirmation and a fast acknowledgement count as success.
  const bool good = report.end == CommandEnd::Confirmed || report.end == CommandEnd::FastAck;
  const RecordRun run =
      NewRun(write.start, "write-memory", write.caption + " " + write.command, good);
  RecordModule m = NewModule(write.start, run);
  m.sourceName = run.options;
  m.result = good ? "ok" : "failed";
  m.confirmed = good ? write.count : 0;
  m.of = write.count;
  if (!good) m.message = WithPosition(Words(report.end).commandLine, report);
  // The byte is recorded only on success; a failure keeps nothing as written.
  if (good) m.written = write.toWrite;
  Keep(run, m);
}
