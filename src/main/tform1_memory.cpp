// SPDX-License-Identifier: GPL-3.0-or-later
// Module memory access: the controls of the "DAXO Settings" page and the
// memory loops' timers, forwarded to the module core, which moves the bytes
// between EepromImage and the module one step per tick.
#include <QLineEdit>
#include <QPushButton>

#include "core/rhythms.h"
#include "main/module_text.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/tools/production_record_item.h"
#include "main/tools/window_tools.h"
#include "protocol/command_texts.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

void TForm1::StartReadAll(int intervalMs) { core_.StartReadAll(intervalMs); }

// With a production record chosen, the module's label is asked first; a
// cancelled question sends nothing.
void TForm1::StartWriteJob(int first, int count) {
  if (!tools_->productionRecord->BeginPageWrite(JobKind::Write, first, count,
                                                actionCaption_.toStdString()))
    return;
  core_.StartWriteJob(first, count);
}

void TForm1::StartBlindWriteJob(int first, int count) {
  if (!tools_->productionRecord->BeginPageWrite(JobKind::BlindWrite, first, count,
                                                actionCaption_.toStdString()))
    return;
  core_.StartBlindWriteJob(first, count);
}

void TForm1::Timer1Timer() { core_.ReadAllTick(); }
void TForm1::Timer3Timer() { core_.WriteJobTick(); }
void TForm1::Timer6Timer() { core_.BlindWriteTick(); }

// "Read EEPROM": the reply reaches the log, not the image.
void TForm1::Button5Click() {
  core_.SendDirect(commands::MemoryReadAsTyped(ModuleText(ui->Edit10->text())));
}

// "Write EEPROM"
void TForm1::Button6Click() {
  const std::string address = ModuleText(ui->Edit10->text());
  const std::string value = ModuleText(ui->Edit11->text());
  const std::string command = commands::MemoryWriteAsTyped(address, value);
  if (!tools_->productionRecord->BeginTypedWrite(command, address, value)) return;
  core_.SendDirect(command);
}

// "Read All E2"
void TForm1::Button9Click() { StartReadAll(rhythm::kReadAllMs); }

// "Get CC Regs"
void TForm1::Button7Click() { StartReadAll(rhythm::kQuickReadAllMs); }

// "Write All E2"
void TForm1::Button1Click() { StartWriteJob(0, 256); }

void TForm1::Memo1DblClick() { ui->Memo1->Clear(); }

// "Send QX_CMD"
void TForm1::Button8Click() { SendCommand(ModuleText(ui->Edit12->text())); }

// "Send Text"
void TForm1::Button10Click() {
  if (Comms) Comms->WriteText(ModuleText(ui->Edit13->text()));
}
