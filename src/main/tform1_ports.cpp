// SPDX-License-Identifier: GPL-3.0-or-later
// The window's two ports: the main port (made empty at the start, opened by
// the stored settings or the user's choice, made again when the hidden port
// choice picks another) and the hidden second port, both made by one
// procedure; the "PC Settings" page's choices; and the menu's
// "Change RS232 Settings".
#include "core/status_text.h"
#include "main/port_watch.h"
#include "main/radio_group.h"
#include "main/tform1.h"
#include "main/tools/window_tools.h"
#include "serial/port_info.h"
#include "serial/serial_comms.h"
#include "serial/trs232_form.h"
#include "ui_tform1.h"

namespace {

// A port with its tap, a chunk size of one byte and its receive hook: empty,
// or opened on `name` (which throws "Cannot Access the Selected Port" when
// it cannot be opened). The chunk size and the hook are kept by the port for
// its receive thread also while no device is open.
std::unique_ptr<SerialComms> MakePort(const std::string& name, PortWatch* watch, ReceiveHook hook) {
  auto port = name.empty() ? std::make_unique<SerialComms>(watch)
                           : std::make_unique<SerialComms>(name, watch);
  port->SetChunkSize(1);
  port->SetReceiveHook(hook);
  return port;
}

}  // namespace

void TForm1::MakeMainPort(const std::string& name) {
  Comms.reset();  // the old port's receive thread ends before the new one starts
  Comms = MakePort(name, tools_->mainWatch.get(), &TForm1::RxHook);
  Comms->RegistryKey = TRS232Form::kMainPortKey;
}

SerialComms& TForm1::MainPort() {
  // The hidden port choice failed and left no main port: an empty one lets
  // the user choose again.
  if (!Comms) MakeMainPort();
  return *Comms;
}

void TForm1::OpenStoredPort() {
  MakeMainPort();
  {
    // Opens the stored port, or asks (first run, or a port that fails).
    TRS232Form dialog(this, Comms.get());
    dialog.LoadAndOpen(TRS232Form::kMainPortKey);
  }
  SayWhenNoPortIsOpen();
}

void TForm1::SayWhenNoPortIsOpen() {
  std::string line;
  switch (Comms->State()) {
    case SerialComms::PortState::Open:
      return;
    case SerialComms::PortState::None:
      line = "No port is open: the port settings were left without one. Choose one with " +
             std::string(kChoosePortItem) + ".";
      break;
    case SerialComms::PortState::Failed:
      // The reason ends in what to do ("... or choose another port."): where.
      line = OpenFailureText(Comms->GetPort(), Comms->FailureFault(), Comms->FailureReason());
      if (!line.empty() && line.back() == '.') line.pop_back();
      line += ": " + std::string(kChoosePortItem) + ".";
      break;
  }
  const std::string entry = "PORT:\t\t" + line;
  LogLine(entry.data(), static_cast<int>(entry.size()));
}

void TForm1::ChangeRS232Settings1Click() { ShowRS232Settings(this, MainPort()); }

// "Open 2nd Comm"
void TForm1::CheckBox2Click() {
  if (!ui->CheckBox2->isChecked()) {
    Comms2.reset();
    return;
  }
  // A port that cannot be opened raises "Cannot Access the Selected Port";
  // the box stays ticked and Comms2 absent.
  Comms2 = MakePort("COM4", tools_->secondWatch.get(), &TForm1::RxHook2);
}

void TForm1::RadioGroup3Click() {
  if (Comms) Comms->SetBaudRate(ui->RadioGroup3->ItemText().toStdString());
}

void TForm1::RadioGroup4Click() {
  // A transaction in flight refers to the old port: it ends first.
  core_.ReleasePort();
  MakeMainPort(ui->RadioGroup4->ItemText().toStdString());
}
