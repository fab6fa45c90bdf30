// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/port_tools.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <vector>

#include "common/message_boxes.h"
#include "core/module_core.h"
#include "main/port_watch.h"
#include "main/tools/find_module_dialog.h"
#include "main/write_job_question.h"
#include "serial/modal_dialogs.h"
#include "serial/port_info.h"
#include "serial/port_names.h"
#include "serial/serial_comms.h"
#include "serial/serial_device.h"
#include "serial/settings_store.h"

namespace {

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

PortTools::PortTools(const ToolContext& context, PortWatch& mainWatch, QAction* before)
    : context_(context), mainWatch_(mainWatch) {
  findModule_ = new QAction(QStringLiteral("&Find Module..."), &context_.window);
  findModule_->setObjectName(QStringLiteral("FindModule1"));
  context_.fileMenu.insertAction(before, findModule_);
  reconnect_ = new QAction(QStringLiteral("Reconnect &Automatically"), &context_.window);
  reconnect_->setObjectName(QStringLiteral("ReconnectAutomatically1"));
  reconnect_->setCheckable(true);
  reconnect_->setChecked(PortSettingsStore(kReconnectKey).ReadString("Automatic") == "1");
  context_.fileMenu.insertAction(before, reconnect_);
  // With reconnect on, a loss is said in the log and the status line; a box
  // for every flap of an adapter would bury the window.
  mainWatch_.TellLineLoss(reconnect_->isChecked());
  QObject::connect(findModule_, &QAction::triggered, findModule_,
                   [this] { Guarded([this] { FindModule(); }); });
  QObject::connect(reconnect_, &QAction::triggered, reconnect_,
                   [this] { Guarded([this] { ReconnectChanged(); }); });
  lookForDevice_ = new QTimer(reconnect_);
  lookForDevice_->setInterval(kReconnectPollMs);
  QObject::connect(lookForDevice_, &QTimer::timeout, reconnect_,
                   [this] { Guarded([this] { LookForLostDevice(); }); });
  mainWatch_.SetEventHandler(
      [this](const std::string& port, PortEvent event, const std::string& detail) {
        if (event == PortEvent::LineLost) MainLineLost(port, detail);
      });
}

void PortTools::FindModule() {
  // The search needs every port to itself, the program's own too: a write
  // job would be cut off, so the user decides, as on Exit.
  if (!WriteJobMayStop(context_.core, "Find Module")) return;
  context_.core.StopLoops();
  context_.core.ReleasePort();
  struct {
    std::string name = "0", baud, bits, stop, flow;
  } before;
  if (SerialComms* port = context_.mainPort();
      port && port->State() == SerialComms::PortState::Open) {
    before = {port->GetPort(), port->GetBaudRate(), port->GetDataBits(), port->GetStopBits(),
              port->GetFlowControl()};
  }
  SerialComms& port = context_.ensureMainPort();
  port.Close();

  FindModuleDialog dialog(OpenablePorts(), &context_.window);
  Dialogs().Exec(dialog);
  if (const FinderAnswer* chosen = dialog.Chosen()) {
    UsePort(chosen->port, std::to_string(chosen->baud), "8", "1", "NONE");
    // Kept as the dialog's OK keeps a choice.
    const std::string failure = PortSettingsStore(port.RegistryKey)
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

void PortTools::UsePort(const std::string& name, const std::string& baud, const std::string& bits,
                        const std::string& stop, const std::string& flow,
                        SerialComms::OnOpenFailure onFailure) {
  SerialComms& port = context_.ensureMainPort();
  port.SetPort(name, onFailure);
  if (port.State() != SerialComms::PortState::Open) return;  // SetPort said why
  port.SetBaudRate(baud);
  port.SetDataBits(bits);
  port.SetStopBits(stop);
  port.SetFlowControl(flow);
}

void PortTools::ReconnectChanged() {
  mainWatch_.TellLineLoss(reconnect_->isChecked());
  if (!reconnect_->isChecked()) lookForDevice_->stop();
  const std::string failure = PortSettingsStore(kReconnectKey)
                                  .WriteAll({{"Automatic", reconnect_->isChecked() ? "1" : "0"}});
  if (!failure.empty()) {
    Boxes().Show(kReconnectTitle,
                 "The choice will not be kept for the next start: " + failure + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}

void PortTools::MainLineLost(const std::string& port, const std::string& reason) {
  // The receive thread left the telling to the window when reconnect was on
  // at the moment of the loss.
  if (!mainWatch_.TellsLineLoss()) return;
  SerialComms* main = context_.mainPort();
  if (!reconnect_->isChecked() || !main || main->GetPort() != port) {
    Boxes().Show("Error", reason, BoxIcon::Information, BoxButtons::Ok);
    return;
  }
  // What the name led to, and the line settings as they were (the port keeps them).
  lostPort_ = {port,
               DescribePort(port).target,
               main->GetBaudRate(),
               main->GetDataBits(),
               main->GetStopBits(),
               main->GetFlowControl(),
               reason,
               std::chrono::steady_clock::now(),
               false,
               false};
  context_.logLine("PORT:\t\t" + port + " lost its line (" + reason +
                   "); waiting for the device to come back");
  lookForDevice_->start();
}

void PortTools::LookForLostDevice() {
  // Another port chosen, or this one opened again by hand: nothing to do.
  // A failed try of our own leaves the port failed under the same name.
  SerialComms* main = context_.mainPort();
  const bool stillAway = main && (main->LineLost() || (lostPort_.reopenFailed && main->IsFailed()));
  if (!reconnect_->isChecked() || !main || main->GetPort() != lostPort_.name || !stillAway) {
    lookForDevice_->stop();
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
  context_.core.Abandon();  // it belonged to the line that went
  // The device can go again between the look and the open (an adapter
  // still settling): then it is not back yet, and the waiting goes on.
  UsePort(lostPort_.name, lostPort_.baud, lostPort_.bits, lostPort_.stop, lostPort_.flow,
          SerialComms::OnOpenFailure::StayQuiet);
  if (main->State() != SerialComms::PortState::Open) {
    lostPort_.reopenFailed = true;
    return;
  }
  lookForDevice_->stop();
  context_.logLine("PORT:\t\t" + lostPort_.name + " reconnected to " + now.device + ", " +
                   main->LineSummary());
}
