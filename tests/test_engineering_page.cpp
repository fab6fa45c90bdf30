// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden "In Progress" page against the virtual module.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "main/radio_group.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/up_down.h"
#include "page_test.h"
#include "protocol/qx_tasklist.h"
#include "ui_tform1.h"
#include "window_internals.h"

namespace {

using EngineeringPageTest = PageTest;

// Each caption is read through the generic "text" property, which labels, buttons, check boxes and
// line edits all have. A double space in "RX  Channel" must match exactly.
TEST_F(EngineeringPageTest, HiddenPagesCarryTheirTexts) {
  const std::pair<const char*, const char*> texts[] = {
      {"Label53", "RX  Channel     TX Channel"},
      {"Button11", "Change Channels"},
      {"Button29", "Fast Ack On"},
      {"Button34", "Reset Frequency"},
      {"Button35", "Sensitivity Test"},
      {"Button40", "Sensitivity Mode"},
      {"Button2", "Set as RS"},
      {"Button32", "Set BW"},
      {"BitBtn7", "Set"},
      {"BitBtn2", "Read Module Settings"},
      {"BitBtn3", "Replicate"},
      {"Label2", "Module Type:"},
      {"Label26", "Frequency:"},
      {"Label40", "Not Detected"},
      {"Label14", "Offset"},
      {"Label5", "Desired Frequency"},
      {"BitBtn1", "Set Frequency"},
      {"Label15", "FREQ_2A"},
      {"Label20", "FREQ_0B"},
      {"Label6", "RX PLL"},
      {"Label7", "TX PLL"},
      {"Label8", "LO Freq:"},
      {"Optimised_CB", "Use Optimised Frequencies"},
      {"CheckBox3", "Match TX to RX"},
      {"cbIsTS1", "TS"},
      {"Button4", "Load New Settings"},
      {"Button13", "Set Back Compatable"},
      {"Button15", "Set Optimised"},
      {"Label22", "RX Freq"},
      {"Label21", "TX Freq"},
      {"Label35", "CH 9"},
      {"Label32", "CH 1"},
      {"CheckBox15", "Match RX to TX"},
      {"Button26", "Set CH9"},
      {"SetKestrin", "Set Kestrin Settings"},
      {"Label62", "Module Frequency Reset (QXL-RS/TRS Only)"},
      {"Button36", "SET"},
      {"Button37", "Calibrate"},
      {"Label52", "3) Click on \"Update TRS\" or \"Update TS\" depending on what is connected"},
      {"Label49", "CH9"},
      {"BitBtn4", "Update RX Current"},
  };
  for (const auto& [name, text] : texts) {
    const QWidget* widget = form_.findChild<QWidget*>(name);
    // Stops before dereferencing a widget that is not there, and names it in the failure.
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_EQ(widget->property("text").toString().toStdString(), text) << name;
  }
  EXPECT_TRUE(ui_.Edit16->isReadOnly());
  EXPECT_EQ(ui_.UpDown2->Max(), 9);
  EXPECT_EQ(ui_.UpDown1->Max(), 100);
  EXPECT_EQ(ui_.RadioGroup2->ItemIndex(), 0);
  EXPECT_EQ(ui_.RadioGroup2->Items().size(), 6);
}

// UpDown2 stepped three times gives 3. UpDown3 is held at its maximum of 9, then stepped down
// twice to 7. The command is therefore "QX_CMD#F" followed by "3" and "7".
TEST_F(EngineeringPageTest, ChangeChannelsGoesThroughSendCommandForEachModuleType) {
  for (int i = 0; i < 3; ++i) ui_.UpDown2->Step(1);
  for (int i = 0; i < 12; ++i) ui_.UpDown3->Step(1);  // held at 9
  EXPECT_EQ(ui_.Edit17->text(), "9");
  for (int i = 0; i < 2; ++i) ui_.UpDown3->Step(-1);
  EXPECT_EQ(ui_.Edit16->text(), "3");
  EXPECT_EQ(ui_.Edit17->text(), "7");
  for (const int type : {2, 1, 0}) {  // TRS, RS, then TS with its blind "ACK"
    SCOPED_TRACE(type);
    // Clears the module's record so each type's received text is checked alone. The command list
    // still grows, so three commands are expected at the end.
    module_.ClearRecords();
    ui_.ModuleChooserGroup->setItemIndex(type);
    ui_.Button11->click();
    EXPECT_TRUE(WaitFor([&] { return module_.Received() == "QX_CMD#F37ACK"; }))
        << module_.Received();
    // Waits until the transaction and any delayed "ACK" are over, so the next type does not start
    // into a busy line.
    EXPECT_TRUE(
        WaitFor([&] { return !TransactionBusy(form_) && !DelayedAckTimer(form_)->isActive(); }));
  }
  ASSERT_TRUE(module_.WaitForCommands(3));
  EXPECT_EQ(module_.Commands(), (std::vector<std::string>(3, "QX_CMD#F37")));
}

// Each button sends its fixed command under "TS" without the delayed-ACK or watchdog path. A
// command "L4" carries two hex digits of address and two of value, so "L4F008" puts 0x08 at 0xF0,
// and "I7" is followed by fast acknowledgement being on.
TEST_F(EngineeringPageTest, DirectTransactionsIgnoreTheModuleType) {
  ui_.ModuleChooserGroup->setItemIndex(0);  // "TS": still echo-checked transactions
  const std::pair<QPushButton*, const char*> buttons[] = {{ui_.Button34, "QX_CMD#C7"},
                                                          {ui_.Button35, "QX_CMD#T4"},
                                                          {ui_.Button40, "QX_CMD#T4"},
                                                          {ui_.Button2, "QX_CMD#L4F008"},
                                                          {ui_.Button29, "QX_CMD#I7"}};
  size_t done = 0;
  for (const auto& [button, command] : buttons) {
    button->click();
    EXPECT_FALSE(DelayedAckTimer(form_)->isActive());  // not the transmit-only procedure
    EXPECT_FALSE(WatchdogTimer(form_)->isActive());    // and no watchdog
    ASSERT_TRUE(module_.WaitForCommands(++done));
    EXPECT_EQ(module_.Commands().back(), command);
    // The next click waits for this transaction to end. Because each command is awaited before the
    // next click, back() is always this button's command.
    ASSERT_TRUE(WaitFor([&] { return !TransactionBusy(form_); }));
  }
  EXPECT_EQ(module_.Memory(0xF0), 0x08);
  EXPECT_TRUE(module_.FastAck());
}

// With "TRS", the query starts the watchdog and is logged at the very start of Memo2 (rfind at 0).
// Label27 still reads "Not Detected" afterwards.
TEST_F(EngineeringPageTest, ReadModuleSettingsWithAnEchoingModuleType) {
  ui_.BitBtn2->click();  // "TRS" at start
  EXPECT_TRUE(WatchdogTimer(form_)->isActive());
  ASSERT_TRUE(module_.WaitForCommands(1));
  EXPECT_EQ(module_.Commands(), std::vector<std::string>{"QX_CMD#T3"});
  EXPECT_TRUE(WaitFor([&] { return ui_.Memo2->Text().rfind("SENT:\t\tQX_CMD#T3\r\n", 0) == 0; }));
  EXPECT_EQ(ui_.Label27->text(), "Not Detected");
}

// Runs the same page against a module built from TransmitOnlyModule() options.
class TransmitOnlyEngineeringTest : public PageTest {
 protected:
  TransmitOnlyEngineeringTest() : PageTest(TransmitOnlyModule()) {}
};

// For "TS", only "QX_CMD#T3" reaches the module, and nothing waits on an answer.
TEST_F(TransmitOnlyEngineeringTest, ReadModuleSettingsForTsWritesTheQueryOnly) {
  ui_.ModuleChooserGroup->setItemIndex(0);
  ui_.BitBtn2->click();
  EXPECT_TRUE(module_.WaitUntil(
      [](const std::string& received, const std::string&) { return received == "QX_CMD#T3"; }));
  // Nothing is left to follow: no "ACK" on its way, no transaction, no log line.
  EXPECT_FALSE(DelayedAckTimer(form_)->isActive());
  EXPECT_FALSE(WatchdogTimer(form_)->isActive());
  EXPECT_FALSE(TransactionBusy(form_));
  EXPECT_EQ(ui_.Memo2->Text(), "");
}

// Ten bytes go from 0xD0 to 0xD9, rising from 0x40 to 0xFF. The 150 ms interval is shortened to 5
// ms, with a 10 s wait for the job to end. Each command is followed by its own "ACK" in the
// received stream.
TEST_F(TransmitOnlyEngineeringTest, Button33WritesTenRisingBytesAsABlindJob) {
  // The blind job whatever module type is chosen ("TRS" here).
  ui_.Button33->click();
  EXPECT_EQ(ui_.ProgressBar2->maximum(), 10);
  EXPECT_EQ(BlindWriteTimer(form_)->interval(), 150);
  BlindWriteTimer(form_)->setInterval(5);
  ASSERT_TRUE(WaitFor(
      [&] { return !BlindWriteTimer(form_)->isActive() && !DelayedAckTimer(form_)->isActive(); },
      10000));
  ASSERT_TRUE(module_.WaitForCommands(10));
  std::string expected;
  for (const std::string& command : WritesFrom(0xD0, 10)) expected += command + "ACK";
  EXPECT_EQ(module_.Received(), expected);
  EXPECT_EQ(module_.Commands().front(), "QX_CMD#L4D040");
  EXPECT_EQ(module_.Commands().back(), "QX_CMD#L4D9FF");
  EXPECT_EQ(ModuleBytes(0xD0, 10), "40 50 60 70 80 90 A0 C0 E0 FF");
  EXPECT_EQ(ui_.ProgressBar2->value(), 10);
}

// 120 bytes go to 0x58 through 0xCF (0x58 + 119). The first command puts 0x63 at 0x58 and the last
// puts 0x38 at 0xCF. The first 40 bytes are mirrored at 0xA8.
TEST_F(EngineeringPageTest, SetBwWritesItsFixedTable) {
  FastTicks();
  ui_.Button32->click();
  EXPECT_EQ(ui_.ProgressBar2->maximum(), 120);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(120));
  const auto commands = module_.Commands();
  EXPECT_EQ(commands, WritesFrom(0x58, 120));
  EXPECT_EQ(commands.front(), "QX_CMD#L45863");
  EXPECT_EQ(commands.back(), "QX_CMD#L4CF38");
  EXPECT_EQ(ModuleBytes(0x80, 4), "9B C0 00 58");
  EXPECT_EQ(ModuleBytes(0x58, 40), ModuleBytes(0xA8, 40));
  EXPECT_EQ(ui_.ProgressBar2->value(), 120);
}

TEST_F(EngineeringPageTest, SetCAndMComputesNineHundredMegahertzChannels) {
  // The doubled "&&" is how Qt shows one literal "&" in a button's text.
  EXPECT_EQ(ui_.Button16->text(), "Set C && M");
  FastTicks();
  ui_.Button16->click();
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(120));
  EXPECT_EQ(module_.Commands(), WritesFrom(0x58, 120));
  EXPECT_EQ(ModuleBytes(0x80, 4), "9B C0 00 58");
  EXPECT_EQ(ModuleBytes(0x58, 4), "63 14 CA 38");
  EXPECT_EQ(ModuleBytes(0xA8, 4), "63 14 CA 38");
  EXPECT_EQ(ModuleBytes(0xA4, 4), "D6 A0 01 78");
  EXPECT_EQ(ModuleBytes(0xCC, 4), "64 10 CA 38");
}

// The list starts with nothing chosen and four presets. Choosing "Pellix QXL-TS" queues two writes
// and leaves Cursor at 2. Nothing is sent to the module.
TEST_F(EngineeringPageTest, CustomerPresetsQueueAndSetEmpties) {
  QComboBox* presets = ui_.CustomerSettingList;
  EXPECT_EQ(presets->currentIndex(), -1);
  ASSERT_EQ(presets->count(), 4);
  auto choose = [&](const char* item) {
    const int index = presets->findText(item);
    presets->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which comes from a user's pick, so the test emits
    // it by hand.
    emit presets->activated(index);
  };
  choose("Pellix QXL-TS");
  const QX_TaskList& list = *form_.TaskList;
  ASSERT_EQ(list.Count, 2);
  EXPECT_EQ(list.Items[0], "QX_CMD#L41C27");
  EXPECT_EQ(list.Items[1], "QX_CMD#L4F400");
  EXPECT_EQ(list.Cursor, 2);
  // A second preset is chosen while two are queued; the count stays at 2.
  choose("Orvanta QXH-TS");
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(module_.Received(), "");

  // A dialog is shown each time. Whether it is confirmed with Button1 or left, the queued list
  // ends empty.
  for (const bool confirmed : {true, false}) {
    choose("Pellix QXL-TS");
    if (confirmed)
      setup_.env.dialogs.Then([](QDialog& d) { d.findChild<QPushButton*>("Button1")->click(); });
    const int shown = setup_.env.dialogs.shown;
    ui_.BitBtn7->click();
    EXPECT_EQ(setup_.env.dialogs.shown, shown + 1);
    EXPECT_EQ(list.Count, 0) << confirmed;
  }
}

}  // namespace
