// SPDX-License-Identifier: GPL-3.0-or-later
// The Simple Settings page: five lists with their "Update" buttons, the
// typed command and the module type, every command through SendCommand.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include "common/message_boxes.h"
#include "main/module_text.h"
#include "main/palette_colors.h"
#include "main/radio_group.h"
#include "main/tform1.h"
#include "main/tform1_pages.h"
#include "protocol/command_texts.h"
#include "serial/serial_comms.h"
#include "serial/trs232_form.h"
#include "ui_tform1.h"

namespace {

// Clears the list before adding, so calling it again replaces the items rather than appending; the
// items keep the order of the vector.
void Fill(QComboBox* list, const std::vector<std::string>& items) {
  list->clear();
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
}

}  // namespace

// Fills the page's five lists and paints its panels: the power list starts from the `false`
// variant of PowerItems, which CheckBox1Click later renames in place.
void SetUpSimpleSettingsPage(Ui::TForm1& ui) {
  Fill(ui.UARTComboBox1, commands::kUartItems);
  Fill(ui.POWERComboBox1, commands::PowerItems(false));
  Fill(ui.FREQComboBox1, commands::kChannelItems);
  Fill(ui.OTHERComboBox1, commands::kOtherItems);
  Fill(ui.TESTMODESComboBox1, commands::kTestModeItems);
  const std::pair<QWidget*, QColor> panels[] = {
      {ui.Panel1, QColor(0, 128, 128)},  // teal
      {ui.Panel6, QColor(0, 128, 0)},    // green
      {ui.Panel3, QColor(128, 128, 0)},  // olive
      {ui.Panel4, QColor(128, 0, 0)},    // maroon
      {ui.Panel5, QColor(0, 0, 0)},      // black
  };
  // Each panel gets its own background colour through the Window role.
  for (const auto& [panel, color] : panels) Paint(panel, QPalette::Window, color);
  for (QWidget* title :
       {static_cast<QWidget*>(ui.Panel1Title), static_cast<QWidget*>(ui.Panel6Title),
        static_cast<QWidget*>(ui.Panel3Title), static_cast<QWidget*>(ui.Panel4Title),
        static_cast<QWidget*>(ui.Panel5Title), static_cast<QWidget*>(ui.CheckBox1)}) {
    // Yellow text on the panel titles and on CheckBox1, which sits on one of the panels.
    Paint(title, QPalette::WindowText, Qt::yellow);
  }
  Paint(ui.UART_UPDATE_Button3, QPalette::ButtonText, Qt::red);
}

// "Update"
void TForm1::UART_UPDATE_Button3Click() {
  SendCommand(commands::Uart(ui->UARTComboBox1->currentIndex()));
  // Asked at once: the command's exchange goes on while the box is open.
  const BoxResult answer = Boxes().Show(
      "System Change",
      "You have sent a command to alter the Modules RS232 settings.\nDo you want to change the PC "
      "settings?",
      BoxIcon::Question, BoxButtons::YesNo);
  // The dialog is offered only when a main port exists; without one a Yes answer does nothing.
  if (answer == BoxResult::Yes && Comms) ShowRS232Settings(this, *Comms);
}

// "Update"
void TForm1::Button30Click() {
  const int position = ui->POWERComboBox1->currentIndex();
  // The power command gets both the position and the item's current text, which depends on
  // CheckBox1's state.
  SendCommand(commands::Power(position, ui->POWERComboBox1->currentText().toStdString()));
}

void TForm1::CheckBox1Click() {
  const int position = ui->POWERComboBox1->currentIndex();
  // Renames the items in place instead of refilling the list, so the current selection and the
  // item count stay as they were; both the list and `items` must hold at least ten entries.
  const std::vector<std::string> items = commands::PowerItems(ui->CheckBox1->isChecked());
  for (int i = 0; i < 10; ++i) ui->POWERComboBox1->setItemText(i, QString::fromStdString(items[i]));
  // Re-selects the position read before renaming, so the next Update sends the same level under
  // its new name.
  ui->POWERComboBox1->setCurrentIndex(position);
}

// "Update"
void TForm1::Button27Click() { SendCommand(commands::Channel(ui->FREQComboBox1->currentIndex())); }

// "Update"
void TForm1::OtherSettingsUpdateButtonClick() {
  // OtherSetting maps the list position to its command text, which can be empty.
  const std::string command = commands::OtherSetting(ui->OTHERComboBox1->currentIndex());
  if (!command.empty()) SendCommand(command);  // the empty ninth item sends nothing
}

// "Update"
void TForm1::TestModeUpdateButtonClick() {
  SendCommand(commands::TestMode(ui->TESTMODESComboBox1->currentIndex()));
}

// "Send Command"
void TForm1::Button3Click() { SendCommand(ModuleText(ui->Edit15->text())); }
