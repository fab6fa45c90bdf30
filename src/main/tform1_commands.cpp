// SPDX-License-Identifier: GPL-3.0-or-later
// Sending single module commands: the handlers forward to the module core,
// which runs the transaction for echoing modules and the blind procedure
// with a delayed "ACK" for transmit-only ones.
#include <QCheckBox>
#include <QTimer>

#include "main/radio_group.h"
#include "main/tform1.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

void TForm1::SendCommand(const std::string& command) {
  core_.SendCommand(command, ModuleTypeAt(ui->ModuleChooserGroup->ItemIndex()));
}

void TForm1::Timer2Timer() { core_.WatchdogTick(); }

void TForm1::TS_CMD_TimerTimer() { core_.DelayedAckTick(); }

void TForm1::ShowFastAck(bool checked) {
  TForm1* form = Form1;
  if (!form) return;
  form->RunOnMainThread([form, checked] { form->ui->FAST_ACK_CB->setChecked(checked); });
}
