// Finding and keeping the module: File, "Find Module..." (every port at
// every rate the module can use) and "Reconnect Automatically" (after the
// line was lost, the same device is opened again when it comes back).
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <chrono>

#include "common/message_boxes.h"
#include "core/job_outcome.h"
#include "main/find_module_dialog.h"
#include "main/status_display.h"
#include "main/tform1.h"
#include "serial/modal_dialogs.h"
#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/serial_comms.h"
#include "serial/serial_device.h"
#include "serial/settings_store.h"
#include "serial/trs232_form.h"
#include "ui_tform1.h"

namespace {

constexpr const char* kReconnectKey = "Software\\DAXO\\Eval\\Reconnect";
constexpr int kReconnectPollMs = 200;
constexpr char kReconnectTitle[] = "Reconnect Automatically";
// A device that has not come back after this long is said in a box, once.
constexpr auto kNotBackAfter = std::chrono::seconds(3);

// The COM names whose devices open now.
std::vector<std::string> OpenablePorts() {
  std::vector<std::string> ports;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = "COM" + std::to_string(n);
    if (SerialDevice::Probe(ResolvePortName(name))) ports.push_back(name);
  }
  return ports;
}

}  // namespace

void TForm1::SetUpPortTools() {
  QAction* before = RecordTraffic1;
  FindModule1 = new QAction(QStringLiteral("&Find Module..."), this);
  FindModule1->setObjectName(QStringLiteral("FindModule1"));
  ui->File1->insertAction(before, FindModule1);
  ReconnectAutomatically1 = new QAction(QStringLiteral("Reconnect &Automatically"), this);
  ReconnectAutomatically1->setObjectName(QStringLiteral("ReconnectAutomatically1"));
  ReconnectAutomatically1->setCheckable(true);
  ReconnectAutomatically1->setChecked(PortSettingsStore(kReconnectKey).ReadString("Automatic") ==
                                      "1");
  ui->File1->insertAction(before, ReconnectAutomatically1);
  // With reconnect on, a loss is said in the log and the status line; a box
  // for every flap of an adapter would bury the window.
  mainWatch_->TellLineLoss(ReconnectAutomatically1->isChecked());
  connect(FindModule1, &QAction::triggered, this,
          [this] { Guarded([this] { FindModule1Click(); }); });
  connect(ReconnectAutomatically1, &QAction::triggered, this,
          [this] { Guarded([this] { ReconnectAutomatically1Click(); }); });
  reconnectTimer_ = new QTimer(ReconnectAutomatically1);  // the window's own timers are its eight
  reconnectTimer_->setInterval(kReconnectPollMs);
  connect(reconnectTimer_, &QTimer::timeout, this,
          [this] { Guarded([this] { ReconnectTick(); }); });
  mainWatch_->SetEventHandler(
      [this](const std::string& port, PortEvent event, const std::string& detail) {
        if (event == PortEvent::LineLost) MainLineLost(port, detail);
      });
}

void TForm1::FindModule1Click() {
  // The search needs every port to itself, the program's own too: a write
  // job would be cut off, so the user decides, as on Exit.
  JobResult running;
  if (core_.WriteJobRunning(&running) &&
      Boxes().Show("Find Module", StopWritingQuestion(running), BoxIcon::Question,
                   BoxButtons::YesNoDefaultNo) != BoxResult::Yes) {
    return;
  }
  core_.StopLoops();
  Transaction.Abandon();
  Transaction.ForgetPort();
  struct {
    std::string name = "0", baud, bits, stop, flow;
  } before;
  if (Comms && Comms->State() == SerialComms::PortState::Open) {
    before = {Comms->GetPort(), Comms->GetBaudRate(), Comms->GetDataBits(), Comms->GetStopBits(),
              Comms->GetFlowControl()};
  }
  if (!Comms) {
    Comms = std::make_unique<SerialComms>(mainWatch_.get());
    Comms->RegistryKey = TRS232Form::kMainPortKey;
    Comms->SetChunkSize(1);
    Comms->SetReceiveHook(&TForm1::RxHook);
  }
  Comms->Close();

  FindModuleDialog dialog(OpenablePorts(), this);
  Dialogs().Exec(dialog);
  if (const FinderAnswer* chosen = dialog.Chosen()) {
    UsePort(chosen->port, std::to_string(chosen->baud), "8", "1", "NONE");
    // Kept as the dialog's OK keeps a choice.
    const std::string failure = PortSettingsStore(Comms->RegistryKey)
                                    .WriteAll({
                                        {"Com", chosen->port},
                                        {"Baud", std::to_string(chosen->baud)},
                                        {"Bits", "8"},
                                        {"Stop", "1"},
                                        {"Flow", "NONE"},
                                        {"Done", "1"},
                                    });
    if (!failure.empty()) {
      Boxes().Show(kApplicationTitle,
                   "The port settings could not be saved: " + failure +
                       ".\n\nThey apply until the program ends; the next start will not know them.",
                   BoxIcon::Warning, BoxButtons::Ok);
    }
  } else if (before.name != "0") {
    UsePort(before.name, before.baud, before.bits, before.stop, before.flow);
  }
}

void TForm1::UsePort(const std::string& name, const std::string& baud, const std::string& bits,
                     const std::string& stop, const std::string& flow) {
  Comms->SetPort(name);
  if (Comms->State() != SerialComms::PortState::Open) return;  // SetPort said why
  Comms->SetBaudRate(baud);
  Comms->SetDataBits(bits);
  Comms->SetStopBits(stop);
  Comms->SetFlowControl(flow);
}

void TForm1::ReconnectAutomatically1Click() {
  mainWatch_->TellLineLoss(ReconnectAutomatically1->isChecked());
  if (!ReconnectAutomatically1->isChecked()) reconnectTimer_->stop();
  const std::string failure =
      PortSettingsStore(kReconnectKey)
          .WriteAll({{"Automatic", ReconnectAutomatically1->isChecked() ? "1" : "0"}});
  if (!failure.empty()) {
    Boxes().Show(kReconnectTitle,
                 "The choice will not be kept for the next start: " + failure + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}

void TForm1::MainLineLost(const std::string& port, const std::string& reason) {
  // The receive thread left the telling to the window when reconnect was on
  // at the moment of the loss.
  if (!mainWatch_->TellsLineLoss()) return;
  if (!ReconnectAutomatically1->isChecked() || !Comms || Comms->GetPort() != port) {
    Boxes().Show("Error", reason, BoxIcon::Information, BoxButtons::Ok);
    return;
  }
  // What the name led to, and the line settings as they were (the port keeps them).
  lostPort_ = {port,
               DescribePort(port).target,
               Comms->GetBaudRate(),
               Comms->GetDataBits(),
               Comms->GetStopBits(),
               Comms->GetFlowControl(),
               reason,
               std::chrono::steady_clock::now(),
               false};
  const std::string line =
      "PORT:\t\t" + port + " lost its line (" + reason + "); waiting for the device to come back";
  RxHook(line.data(), static_cast<int>(line.size()));
  reconnectTimer_->start();
}

void TForm1::ReconnectTick() {
  // Another port chosen, or this one opened again by hand: nothing to do.
  if (!ReconnectAutomatically1->isChecked() || !Comms || Comms->GetPort() != lostPort_.name ||
      !Comms->LineLost()) {
    reconnectTimer_->stop();
    return;
  }
  // The same device: the name leads where it led, and something is there.
  const PortDescription now = DescribePort(lostPort_.name);
  if (now.target != lostPort_.target || now.device.empty() || !SerialDevice::Probe(now.device)) {
    if (lostPort_.told || std::chrono::steady_clock::now() - lostPort_.since < kNotBackAfter)
      return;
    lostPort_.told = true;  // before the box: the timer goes on ticking while it shows
    Boxes().Show(kReconnectTitle,
                 lostPort_.name + " lost its line (" + lostPort_.reason +
                     ") and has not come back.\n\nIt is opened again as soon as the device "
                     "returns; the activity log says when.",
                 BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  reconnectTimer_->stop();
  Transaction.Abandon();  // it belonged to the line that went
  UsePort(lostPort_.name, lostPort_.baud, lostPort_.bits, lostPort_.stop, lostPort_.flow);
  if (Comms->State() != SerialComms::PortState::Open) return;
  const std::string line =
      "PORT:\t\t" + lostPort_.name + " reconnected to " + now.device + ", " + Comms->LineSummary();
  RxHook(line.data(), static_cast<int>(line.size()));
}
