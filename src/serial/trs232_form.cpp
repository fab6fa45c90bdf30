// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/trs232_form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

#include "common/message_boxes.h"
#include "serial/modal_dialogs.h"
#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/serial_comms.h"
#include "serial/serial_device.h"
#include "serial/settings_store.h"
#include "ui_trs232_form.h"

TRS232Form* RS232Form = nullptr;

namespace {

std::string Text(const QComboBox* list) { return list->currentText().toStdString(); }

// Selects the entry equal to `value`, case ignored; none when it is missing.
void SelectText(QComboBox* list, const std::string& value) {
  list->setCurrentIndex(list->findText(QString::fromStdString(value), Qt::MatchFixedString));
}

}  // namespace

TRS232Form::TRS232Form(QWidget* owner, SerialComms* port)
    : QDialog(owner), ui(std::make_unique<Ui::TRS232Form>()), SerialPort(port) {
  ui->setupUi(this);
  setFixedSize(255, 257);
  ui->Button1->setDefault(true);  // Enter presses OK
  connect(ui->Button1, &QPushButton::clicked, this, [this] {
    Guarded([this] { Button1Click(); });
    if (CanClose) accept();
  });
  connect(ui->Button2, &QPushButton::clicked, this, [this] {
    Guarded([this] { Button2Click(); });
    if (CanClose) reject();
  });

  // Below the buttons: what the chosen port is, and for a USB adapter
  // without a fixed name, a link that gives it one.
  PortDescription = new QLabel(this);
  PortDescription->setObjectName(QStringLiteral("PortDescription"));
  PortDescription->setGeometry(8, 243, kDescriptionWidth, kDescriptionLine);
  PortDescription->setTextFormat(Qt::RichText);
  PortDescription->setWordWrap(true);
  connect(ui->ComboBox1, &QComboBox::currentTextChanged, this, [this] { DescribeChosenPort(); });
  connect(PortDescription, &QLabel::linkActivated, this,
          [this] { Guarded([this] { NameAdapterClick(); }); });
}

void TRS232Form::DescribeChosenPort() {
  const std::string name = Text(ui->ComboBox1);
  if (name.empty()) {
    PortDescription->clear();
    PortDescription->setToolTip(QString());
    FitDescription();
    return;
  }
  const ::PortDescription port = DescribePort(name);
  const QString full = QString::fromStdString(DescriptionText(port));
  PortDescription->setToolTip(full);
  const QFontMetrics metrics(PortDescription->font());
  QString shown = full.toHtmlEscaped();
  if (SerialPort && SerialPort->State() == SerialComms::PortState::Failed &&
      SerialPort->GetPort() == name) {
    // The port the program could not open: why, and what to do.
    const QString why = QString::fromStdString(
        OpenFailureText(name, SerialPort->FailureFault(), SerialPort->FailureReason()));
    // All of it, wrapped: the remedy is the part that counts.
    PortDescription->setToolTip(why + QChar(u'\n') + full);
    shown = why.toHtmlEscaped();
  } else if (!port.stableLink.empty() && !port.HasStableName()) {
    const QString link = QStringLiteral("Name this adapter %1").arg(QString::fromStdString(name));
    // The list shows the name: the device is enough beside the offer.
    shown =
        metrics
            .elidedText(QString::fromStdString(port.device), Qt::ElideLeft,
                        kDescriptionWidth - metrics.horizontalAdvance(link + QStringLiteral("  ")))
            .toHtmlEscaped() +
        QStringLiteral("  <a href=\"name\">%1</a>").arg(link);
  } else {
    shown = metrics.elidedText(full, Qt::ElideMiddle, kDescriptionWidth).toHtmlEscaped();
  }
  PortDescription->setText(shown);
  FitDescription();
}

void TRS232Form::FitDescription() {
  // One line fits under the buttons; more make the dialog taller, with a
  // margin below the last.
  const int oneLine = kDescriptionLine;
  const int height = std::max(oneLine, PortDescription->heightForWidth(kDescriptionWidth));
  PortDescription->setGeometry(8, 243, kDescriptionWidth, height);
  setFixedSize(255, height > oneLine ? 243 + height + 8 : 257);
}

void TRS232Form::NameAdapterClick() {
  const std::string name = Text(ui->ComboBox1);
  const ::PortDescription port = DescribePort(name);
  if (port.stableLink.empty()) return;
  const std::string failure = GiveStableName(name, port.stableLink);
  if (!failure.empty()) {
    Boxes().Show("Name This Adapter", "The adapter keeps its name: " + failure + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
  DescribeChosenPort();
}

TRS232Form::~TRS232Form() = default;

int TRS232Form::ShowModal() { return Dialogs().Exec(*this); }

void TRS232Form::ShowComError() {
  const std::string text = "Unable to Access " + SerialPort->GetPort() +
                           "\rThe Port is either missing or already in use.\nPlease correct and "
                           "try again.";
  Boxes().Show("Com Error", text, BoxIcon::Warning, BoxButtons::Ok);
}

void TRS232Form::LoadAndOpen(const std::string& key) {
  SerialPort->RegistryKey = key;
  PortSettingsStore store(key);
  PortSettingsStore::Done done;
  try {
    done = store.ReadDone();
  } catch (const std::exception& error) {  // "Done" is no integer: as after a failed open
    ShowException(error);
    ShowModal();
    return;
  }
  switch (done) {
    case PortSettingsStore::Done::NonZero:
      SerialPort->SetPort(store.ReadString("Com"));
      if (SerialPort->IsFailed()) ShowModal();
      // Read only now, so that what the dialog stored counts.
      try {
        SerialPort->SetBaudRate(store.ReadString("Baud"));
        SerialPort->SetStopBits(store.ReadString("Stop"));
        SerialPort->SetDataBits(store.ReadString("Bits"));
        SerialPort->SetFlowControl(store.ReadString("Flow"));
      } catch (const std::exception& error) {
        // A damaged store must not keep the program from starting: report
        // it and let the user choose, as after a failed open.
        ShowException(error);
        ShowModal();
      }
      return;
    case PortSettingsStore::Done::Missing:
    case PortSettingsStore::Done::Zero:
      break;
  }
  // First run: store the defaults, then ask. The port stays unopened until
  // the user leaves the dialog with OK.
  // A store that cannot be written is said so by the dialog's OK.
  store.WriteAll({{"Com", "COM1"},
                  {"Baud", "19200"},
                  {"Bits", "8"},
                  {"Stop", "1"},
                  {"Flow", "NONE"},
                  {"Done", "1"}});
  ShowModal();
}

int TRS232Form::ListPorts(QStringList& list) {
  list.clear();
  // The program's own port is held exclusively and cannot be probed.
  if (SerialPort->GetPort() != "0") list << QString::fromStdString(SerialPort->GetPort());
  int found = 0;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (SerialDevice::Probe(ResolvePortName(name))) {
      list << QString::fromStdString(name);
      ++found;
    }
  }
  return found;
}

void TRS232Form::FormShow() {
  PortSettingsStore store(SerialPort->RegistryKey);
  QStringList ports;
  ListPorts(ports);
  // The port list is sorted: COM1, COM10, COM100, COM11, …, COM2.
  std::stable_sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  ui->ComboBox1->clear();
  ui->ComboBox1->addItems(ports);
  SelectText(ui->ComboBox1, store.ReadString("Com"));
  SelectText(ui->ComboBox2, store.ReadString("Baud"));
  SelectText(ui->ComboBox3, store.ReadString("Bits"));
  SelectText(ui->ComboBox4, store.ReadString("Stop"));
  SelectText(ui->ComboBox5, store.ReadString("Flow"));
}

void TRS232Form::Button1Click() {
  CanClose = true;
  // The same port is opened again when it is not open (it failed before, or
  // none was opened yet) or its line has gone (a module plugged back in
  // after it was pulled out).
  if (Text(ui->ComboBox1) != SerialPort->GetPort() ||
      SerialPort->State() != SerialComms::PortState::Open || SerialPort->LineLost()) {
    SerialPort->SetPort(Text(ui->ComboBox1));
  }
  if (SerialPort->IsFailed()) {
    ShowComError();
    ui->Button2->setEnabled(false);
    CanClose = false;
    DescribeChosenPort();  // now why it did not open, and what to do
  }
  // Applied also to a failed port: the choices are kept for the next open.
  if (Text(ui->ComboBox2) != SerialPort->GetBaudRate())
    SerialPort->SetBaudRate(Text(ui->ComboBox2));
  if (Text(ui->ComboBox3) != SerialPort->GetDataBits())
    SerialPort->SetDataBits(Text(ui->ComboBox3));
  if (Text(ui->ComboBox4) != SerialPort->GetStopBits())
    SerialPort->SetStopBits(Text(ui->ComboBox4));
  if (Text(ui->ComboBox5) != SerialPort->GetFlowControl()) {
    SerialPort->SetFlowControl(Text(ui->ComboBox5));
  }
  PortSettingsStore store(SerialPort->RegistryKey);
  std::vector<std::pair<const char*, std::string>> values = {
      {"Com", SerialPort->GetPort()},
      {"Baud", SerialPort->GetBaudRate()},
      {"Bits", SerialPort->GetDataBits()},
      {"Stop", Text(ui->ComboBox4)},  // the user's choice, not the port's
      {"Flow", SerialPort->GetFlowControl()},
  };
  // A "Done" that reads as no number was reported at start; this OK mends it.
  if (store.DoneIsDamaged()) values.push_back({"Done", "1"});
  const std::string failure = store.WriteAll(values);
  if (!failure.empty()) {
    Boxes().Show(kApplicationTitle,
                 "The port settings could not be saved: " + failure +
                     ".\n\nThey apply until the program ends; the next start will not know them.",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}

void TRS232Form::Button2Click() {
  if (!SerialPort->IsFailed()) return;
  ShowComError();
  ui->Button2->setEnabled(false);
  CanClose = false;
}

bool TRS232Form::FormClose() { return CanClose || leavingWithoutPort_; }

void TRS232Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && SerialPort) Guarded([this] { FormShow(); });
}

void TRS232Form::closeEvent(QCloseEvent* event) {
  leavingWithoutPort_ = true;
  QDialog::closeEvent(event);
}

void TRS232Form::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) leavingWithoutPort_ = true;
  QDialog::keyPressEvent(event);
}

void TRS232Form::done(int result) {
  if (!FormClose()) return;  // refused: the dialog stays
  QDialog::done(result);
}

void ShowRS232Settings(QWidget* owner, SerialComms& port) {
  TRS232Form dialog(owner, &port);
  Dialogs().Exec(dialog);
}
