// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden "In Progress" page: fixed commands as direct transactions,
// "Change Channels", "Read Module Settings", two fixed memory tables and
// the customer presets.
#include <QComboBox>
#include <QLineEdit>

#include "main/module_text.h"
#include "main/radio_group.h"
#include "main/tform1.h"
#include "main/tform1_pages.h"
#include "memory/channel_table.h"
#include "memory/fixed_tables.h"
#include "memory/memory_map.h"
#include "protocol/command_texts.h"
#include "protocol/qx_tasklist.h"
#include "serial/serial_comms.h"
#include "serial/trs232_form.h"
#include "ui_tform1.h"

void SetUpEngineeringPage(Ui::TForm1& ui) {
  // A sorted list: these texts are already in order.
  ui.CustomerSettingList->addItems(
      {"Orvanta QXH-TRS", "Orvanta QXH-TS", "Pellix QXL-TRS", "Pellix QXL-TS"});
  ui.CustomerSettingList->setCurrentIndex(-1);
  ui.UpDown2->Associate(ui.Edit16);
  ui.UpDown3->Associate(ui.Edit17);
}

// "Fast Ack On"
void TForm1::Button29Click() { core_.SendDirect(commands::kFastAckOn); }
// "Reset Frequency"
void TForm1::Button34Click() { core_.SendDirect(commands::Channel(7)); }
// "Sensitivity Test"
void TForm1::Button35Click() { core_.SendDirect(commands::kSensitivityTest); }
// "Sensitivity Mode"
void TForm1::Button40Click() { core_.SendDirect(commands::kSensitivityTest); }
// "Set as RS"
void TForm1::Button2Click() {
  core_.SendDirect(commands::MemoryWrite(memory_map::kModuleType, "08"));
}

// "Change Channels"
void TForm1::Button11Click() {
  SendCommand(
      commands::ChangeChannels(ModuleText(ui->Edit16->text()), ModuleText(ui->Edit17->text())));
}

// "Read Module Settings"
void TForm1::BitBtn2Click() {
  const std::string versionQuery = commands::kVersionQuery;
  const std::optional<ModuleType> type = ModuleTypeAt(ui->ModuleChooserGroup->ItemIndex());
  if (type == ModuleType::TransmitOnly) {  // written bare, without a log line or "ACK"
    if (Comms) Comms->WriteText(versionQuery);
  } else if (type) {
    SendCommand(versionQuery);
  }
}

// "Set BW"
void TForm1::Button32Click() {
  core_.PutSlots(
      memory_map::kFirstTransmitBlock,
      FixedChannelTable(fixed_tables::kBandwidthTransmit, fixed_tables::kBandwidthReceive));
  StartProgress(*ui, memory_map::kChannelTableBytes);
  StartWriteJob(memory_map::kFirstTransmitBlock, memory_map::kChannelTableBytes);
}

// "Button33"
void TForm1::Button33Click() {
  const auto& bytes = fixed_tables::kRisingBytes;
  core_.PutSlots(memory_map::kRisingBytes, HexTexts(bytes.data(), bytes.size()));
  StartBlindWriteJob(memory_map::kRisingBytes,
                     static_cast<int>(bytes.size()));  // whatever the module type
  StartProgress(*ui, static_cast<int>(bytes.size()));
}

void TForm1::CustomerSettingListChange() {
  if (ui->CustomerSettingList->currentText() != "Pellix QXL-TS") return;
  // The preset's commands are queued and read back; nothing sends them.
  TaskList->Clear();
  TaskList->Add(commands::MemoryWrite(memory_map::kPresetByte1C, "27"));
  TaskList->Add(commands::MemoryWrite(memory_map::kPresetByteF4, "00"));
  TaskList->Rewind();
  TaskList->Next();
  TaskList->Next();
}

// "Set"
void TForm1::BitBtn7Click() {
  if (Comms) ShowRS232Settings(this, *Comms);
  TaskList->Clear();
}
