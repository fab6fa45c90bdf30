// SPDX-License-Identifier: GPL-3.0-or-later
// The register tools of the hidden "DAXO Settings" page against the
// virtual module: the texts they show and what they write.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "freq/cc1000_calc.h"
#include "main/gauge.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/up_down.h"
#include "memory/register_listing.h"
#include "page_test.h"
#include "text_lines.h"
#include "ui_tform1.h"
#include "window_internals.h"

namespace {

using RegisterToolsTest = PageTest;

TEST_F(RegisterToolsTest, SetFrequencyShowsTheRegistersAndTouchesNothingElse) {
  // The offset box starts at its default "433.940" and the frequency box at "0".
  EXPECT_EQ(ui_.Edit9->text(), "433.940");
  EXPECT_EQ(ui_.Edit1->text(), "0");
  ui_.Edit1->setText("433.92");
  ui_.BitBtn1->click();
  // Each register box and the byte text it shows for 433.92 MHz.
  const std::pair<QLineEdit*, const char*> boxes[] = {
      {ui_.Edit3, "65"}, {ui_.Edit4, "A0"}, {ui_.Edit5, "01"}, {ui_.Edit6, "43"},
      {ui_.Edit7, "AE"}, {ui_.Edit8, "0E"}, {ui_.Edit2, "78"}, {ui_.Edit14, "50"}};
  for (const auto& [box, text] : boxes)
    EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
  // The frequency box is overwritten with the transmit frequency actually reached, not the text
  // that was typed.
  EXPECT_EQ(ui_.Edit1->text(), "433.923385286458");
  EXPECT_EQ(ui_.Memo1->Text(), "LO Freq: 434.107333333333 MHz\r\nTX Freq: 433.923385286458 MHz");
  EXPECT_EQ(ui_.Label8->text(), "LO Freq: 434.107333333333 MHz");

  // A second run starts from the frequency the first wrote back.
  CC1000_Calc reference;
  // The offset passed here, 434 - 433.94, is the offset box's default. A second click must compute
  // from the written-back frequency and show this reference's result.
  reference.Calculate(433.923385286458, 0, 434 - 433.94, true);
  ui_.BitBtn1->click();
  EXPECT_EQ(ui_.Edit1->text().toStdString(), reference.TxFreqText());

  // The tool only shows values: every image slot stays empty and the module receives nothing.
  for (const std::string& slot : Image(form_)) EXPECT_TRUE(slot.empty());
  EXPECT_EQ(module_.Received(), "");
}

TEST_F(RegisterToolsTest, SetFrequencyWithoutReceiveSettingOrWithBadText) {
  // The up-down control does not wrap below zero, so the frequency stays "0".
  ui_.UpDown1->Step(-1);  // stays at 0: no wrap
  EXPECT_EQ(ui_.Edit1->text(), "0");
  ui_.BitBtn1->click();  // no receive setting for 0 MHz: earlier values, no crash
  EXPECT_FALSE(ui_.Edit1->text().isEmpty());
  EXPECT_TRUE(setup_.env.boxes.Shown().empty());

  // This is captured after the 0 MHz click, so both failing clicks below must leave Edit3 as it
  // was.
  const QString before = ui_.Edit3->text();
  // A decimal comma is refused, which gives the first message box.
  ui_.Edit1->setText("433,92");
  ui_.BitBtn1->click();
  ui_.Edit1->setText("433.92");
  // The frequency text is valid again, so the second message comes from the empty offset box.
  ui_.Edit9->setText("");
  ui_.BitBtn1->click();
  const auto shown = setup_.env.boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "'433,92' is not a valid floating point value");
  EXPECT_EQ(shown[1].text, "'' is not a valid floating point value");
  EXPECT_EQ(ui_.Edit3->text(), before);
}

// Button4 lists the default settings table in the memo, then a timer-driven job writes its 80
// texts to the module.
TEST_F(RegisterToolsTest, LoadNewSettingsListsAndWritesBothTables) {
  FastTicks();
  ui_.Button4->click();
  // The listing's lines are checked against their worked examples with the
  // listing itself; here: the memo shows the listing of the boxes' defaults.
  CC1000_Calc calc;
  LoadSettingsChoice defaults;
  // The same double as the listing test's kDefaultOffset, which comes from the offset box's
  // default "433.940".
  defaults.offset = 0.060000000000002274;
  EXPECT_EQ(ui_.Memo1->Text(), LoadNewSettingsTable(calc, defaults).listing);
  EXPECT_EQ(Lines(ui_.Memo1->Text())[0],
            "\tde\t0x5E,0x9E,0x00,0x70\t;\t433.135MHz\tLO Freq: 433.101");
  // The write job must finish before the module's commands are counted and compared.
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(80));
  // 80 writes at consecutive addresses: the receive block from 0x80 and the transmit block from
  // 0xA8.
  EXPECT_EQ(module_.Commands(), WritesFrom(0x80, 80));
  EXPECT_EQ(ModuleBytes(0x80, 4), "5E 9E 00 70");
  // 0xA8 is 0x80 + 40, where text 40, the first transmit entry, lands.
  EXPECT_EQ(ModuleBytes(0xA8, 4), "43 92 B8 50");
}

TEST_F(RegisterToolsTest, LoadNewSettingsForATransmitOnlyModuleWithMatchedTransmit) {
  FastTicks();
  // Together these two boxes give the listing of a choice with transmitOnly and matchTxToRx set,
  // as the comparison below shows.
  ui_.cbIsTS1->setChecked(true);
  ui_.CheckBox3->setChecked(true);
  ui_.Button4->click();
  CC1000_Calc calc;
  LoadSettingsChoice choice;
  choice.offset = 0.060000000000002274;
  choice.transmitOnly = choice.matchTxToRx = true;
  EXPECT_EQ(ui_.Memo1->Text(), LoadNewSettingsTable(calc, choice).listing);
  const std::vector<std::string> lines = Lines(ui_.Memo1->Text());
  ASSERT_EQ(lines.size(), 21u);
  // Transmit-side bytes under the receive comment.
  EXPECT_EQ(lines[0].substr(0, 8), "\tde\t0x43");
  EXPECT_NE(lines[0].find("\t;\t433.135MHz\tLO Freq: "), std::string::npos) << lines[0];
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(80));
  EXPECT_EQ(module_.Commands(), WritesFrom(0x80, 80));
  EXPECT_EQ("\tde\t0x" + Hex2(module_.Memory(0x80)) + ",0x" + Hex2(module_.Memory(0x81)),
            lines[0].substr(0, 13));
}

// An offset text that does not convert must stop Button4 before anything changes: the memo, the
// memory address (set to 7 as a marker), the write timer and the image.
TEST_F(RegisterToolsTest, BadOffsetChangesNothing) {
  ui_.Memo1->SetText("earlier");
  MemAddressOf(form_) = 7;
  ui_.Edit9->setText("abc");
  ui_.Button4->click();
  ASSERT_EQ(setup_.env.boxes.Shown().size(), 1u);
  EXPECT_EQ(setup_.env.boxes.Shown()[0].text, "'abc' is not a valid floating point value");
  EXPECT_EQ(ui_.Memo1->Text(), "earlier");
  EXPECT_EQ(MemAddressOf(form_), 7);
  EXPECT_FALSE(WriteJobTimer(form_)->isActive());
  EXPECT_EQ(ImageSlot(form_, 0x80), "");
}

TEST_F(RegisterToolsTest, ChannelScanListsAndWritesTheWholeTable) {
  FastTicks();
  ui_.Button14->click();
  const std::vector<std::string> lines = Lines(ui_.Memo1->Text());
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "\tde\t0x4A,0x60,0x01,0x58\t; 433.30459740767MHz\tH");
  EXPECT_EQ(lines[9], "\tde\t0x5E,0xC0,0x00,0x70\t; 433.864337667411MHz\tL");
  // Both progress displays are sized to the 120 texts of the table.
  EXPECT_EQ(ui_.ProgressBar1->maximum(), 120);
  EXPECT_EQ(ui_.CGauge3->MaxValue(), 120);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(120));
  // The whole three-block table goes out from 0x58, so the receive block lands at 0x80.
  EXPECT_EQ(module_.Commands(), WritesFrom(0x58, 120));
  EXPECT_EQ(ModuleBytes(0x80, 4), "4A 60 01 58");
  EXPECT_EQ(ModuleBytes(0x58, 4), "43 92 E7 50");
  // Both transmit blocks on the module hold the same entries.
  EXPECT_EQ(ModuleBytes(0x58, 40), ModuleBytes(0xA8, 40));
  EXPECT_EQ(ui_.CGauge3->Progress(), 120);
}

TEST_F(RegisterToolsTest, SetBackCompatableAndSetOptimisedRunTheirHandlers) {
  ui_.Button13->click();  // "Change Channels" with the engineering page's boxes
  // The test waits for Button13's command and for its transaction to end, so Button15's write job
  // does not overlap it.
  ASSERT_TRUE(module_.WaitForCommands(1));
  ASSERT_TRUE(WaitFor([&] { return !TransactionBusy(form_); }));
  ui_.Button15->click();  // the group identifier's "Set"
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(3));
  EXPECT_EQ(module_.Commands(),
            (std::vector<std::string>{"QX_CMD#F00", "QX_CMD#L41D12", "QX_CMD#L41E34"}));
}

}  // namespace
