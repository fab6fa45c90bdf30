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

#include "common/message_boxes.h"
#include "common/program_version.h"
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

std::string Stored(const char* name) {
  return PortSettingsStore(ProductionRecordItem::kStoreKey).ReadString(name);
}

// The result's code as the command line's station rows give it.
std::string ResultCode(const ProgramResult& result) {
  if (result.AllGood()) return "ok";
  if (!result.differences.empty()) return "differ";
  return "failed";
}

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
    const std::string chosen = url->text().trimmed().toStdString();
    if (!chosen.empty()) {
      std::string error;
      bool usage = false;
      if (!RecordStore::Open(chosen, &error, &usage)) {
        Boxes().Show(kTitle, "The production record cannot be used: " + error + ".",
                     BoxIcon::Warning, BoxButtons::Ok);
        return;
      }
    }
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
  start->started = RecordTimeNow();
  start->startedMs = QDateTime::currentMSecsSinceEpoch();
  if (!Recording() || Stored("AskLabel") != "1") return true;
  QInputDialog ask(&context_.window);
  ask.setObjectName(QStringLiteral("ModuleLabelQuestion"));
  ask.setWindowTitle(QString::fromLatin1(kTitle));
  ask.setLabelText(QStringLiteral("The module's label:"));
  if (Dialogs().Exec(ask) != QDialog::Accepted) return false;
  start->label = ask.textValue().trimmed().toStdString();
  return true;
}

void ProductionRecordItem::ProfileApplied(const Start& start, const std::string& path,
                                          const MemoryBytes& bytes, const ProgramResult& result) {
  if (!Recording()) return;
  RecordRun run;
  run.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  run.station = Stored("Station");
  if (run.station.empty()) run.station = QSysInfo::machineHostName().toStdString();
  run.command = "apply";
  run.options = path;
  run.programVersion = VersionLine("daxo-eval");
  run.started = start.started;
  run.ended = RecordTimeNow();
  run.exitStatus = result.AllGood() ? 0 : 1;
  RecordModule m;
  if (SerialComms* port = context_.mainPort()) {
    const PortDescription description = DescribePort(port->GetPort());
    m.port = port->GetPort();
    m.device = description.device;
    m.usbSerial = description.serialNumber;
  }
  m.label = start.label;
  m.result = ResultCode(result);
  m.confirmed = result.bytesConfirmed;
  m.verified = result.verified ? result.bytesVerified : -1;
  m.of = result.bytesTotal;
  m.seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - start.startedMs) / 1000.0;
  m.message = result.AllGood() ? "" : result.stoppedBecause;
  m.started = start.started;
  m.ended = run.ended;
  m.sourceName = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  m.sourceSha256 = Sha256Of(path);
  m.written = ConfirmedBytes(bytes, result);
  std::string error;
  bool usage = false;
  std::unique_ptr<RecordStore> store = RecordStore::Open(Stored("Url"), &error, &usage);
  if (store) error = store->AddModule(run, m);
  if (store && error.empty()) error = store->EndRun(run);
  if (!error.empty())
    Boxes().Show(kTitle, "The production record of this module was not kept: " + error + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
}
