// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden "Custom Frequency Settings" page: one channel's transmit entry
// from a built-in set, the Kestrin table, and "Set C && M" (on the "In
// Progress" page), which computes a table for 907 … 916 MHz.
#include <QComboBox>

#include "common/message_boxes.h"
#include "main/radio_group.h"
#include "main/tform1.h"
#include "main/tform1_pages.h"
#include "memory/channel_table.h"
#include "memory/fixed_tables.h"
#include "memory/memory_map.h"
#include "ui_tform1.h"

namespace {

constexpr int kChannels = memory_map::kChannels;

}  // namespace

std::array<QComboBox*, 10> TransmitChoiceBoxes(const Ui::TForm1& ui) {
  return {ui.ComboBox17, ui.ComboBox18, ui.ComboBox19, ui.ComboBox20, ui.ComboBox21,
          ui.ComboBox22, ui.ComboBox23, ui.ComboBox24, ui.ComboBox25, ui.ComboBox26};
}

void TForm1::TabSheet3Show() {
  if (ui->ComboBox7->count() > 0) return;  // filled once; later showings keep the choices
  QStringList channels;
  for (int k = 0; k < kChannels; ++k) channels << QString("CH%1").arg(k);
  const std::array<QComboBox*, 10> receive = {
      ui->ComboBox7,  ui->ComboBox8,  ui->ComboBox9,  ui->ComboBox10, ui->ComboBox11,
      ui->ComboBox12, ui->ComboBox13, ui->ComboBox14, ui->ComboBox15, ui->ComboBox16};
  const std::array<QComboBox*, 10> transmit = TransmitChoiceBoxes(*ui);
  for (int row = 0; row < kChannels; ++row) {
    for (QComboBox* box : {receive[row], transmit[row]}) {
      box->addItems(channels);
      box->setCurrentIndex(row);
    }
  }
}

// Writes channel n's transmit entry: the entry that the row's "TX Freq"
// box chooses, from the set that RadioGroup2 chooses.
void TForm1::SetChannelEntry(int n) {
  const fixed_tables::Entries* table = nullptr;
  switch (ui->RadioGroup2->ItemIndex()) {
    case 0:
      table = &fixed_tables::kHigh434Transmit;
      break;
    case 2:
      table = &fixed_tables::kLowLoOnlyTransmit;
      break;
    case 3:
      table = &fixed_tables::kQxhTrsTransmit;
      break;
    default:
      break;
  }
  const std::string set = ui->RadioGroup2->ItemText().toStdString();
  if (!table) {
    Boxes().Show(kApplicationTitle, "There is no channel table for \"" + set + "\".",
                 BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  const int k = TransmitChoiceBoxes(*ui)[n]->currentIndex();
  if (k < 0 || k >= kChannels) {
    Boxes().Show(kApplicationTitle, "No entry is chosen for CH" + std::to_string(n) + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  const fixed_tables::Entry& entry = (*table)[k];
  const int first = memory_map::EntryAddress(memory_map::kTransmitBlock, n);
  core_.PutSlots(first, HexTexts(entry.data(), entry.size()));
  StartWriteJob(first, memory_map::kEntryBytes);
}

// "Set CH0"
void TForm1::Button17Click() { SetChannelEntry(0); }
// "Set CH1"
void TForm1::Button18Click() { SetChannelEntry(1); }
// "Set CH2"
void TForm1::Button19Click() { SetChannelEntry(2); }
// "Set CH3"
void TForm1::Button20Click() { SetChannelEntry(3); }
// "Set CH4"
void TForm1::Button21Click() { SetChannelEntry(4); }
// "Set CH5"
void TForm1::Button22Click() { SetChannelEntry(5); }
// "Set CH6"
void TForm1::Button23Click() { SetChannelEntry(6); }
// "Set CH7"
void TForm1::Button24Click() { SetChannelEntry(7); }
// "Set CH8"
void TForm1::Button25Click() { SetChannelEntry(8); }
// "Set CH9"
void TForm1::Button26Click() { SetChannelEntry(9); }

// "Set Kestrin Settings"
void TForm1::SetKestrinClick() {
  core_.PutSlots(memory_map::kFirstTransmitBlock,
                 FixedChannelTable(fixed_tables::kKestrinTransmit, fixed_tables::kKestrinReceive));
  StartWriteJob(memory_map::kFirstTransmitBlock, memory_map::kChannelTableBytes);
  StartCustomPageProgress(*ui);
}

// "Set C & M"
void TForm1::Button16Click() {
  ChannelFrequencies f{};
  for (int c = 0; c < kChannels; ++c) f[c] = 907 + c;
  core_.PutSlots(memory_map::kFirstTransmitBlock, ComputedChannelTable(*Calc, f, 0.06));
  StartProgress(*ui, memory_map::kChannelTableBytes);
  StartWriteJob(memory_map::kFirstTransmitBlock, memory_map::kChannelTableBytes);
}
