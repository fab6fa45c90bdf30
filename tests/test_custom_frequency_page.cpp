// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden "Custom Frequency Settings" page against the virtual module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QShowEvent>

#include "main/gauge.h"
#include "main/radio_group.h"
#include "main/tform1.h"
#include "page_test.h"
#include "ui_tform1.h"
#include "window_internals.h"

namespace {

// Fixture over PageTest with two helpers: one finds a channel box by its number, the other makes
// the page act as if it were shown.
class CustomFrequencyTest : public PageTest {
 protected:
  // Looks the box up by its object name "ComboBox<number>". Qt's findChild gives nullptr for a
  // name that is not there. Row r's RX box is number 7+r and its TX box is 17+r.
  QComboBox* Box(int number) {
    return form_.findChild<QComboBox*>(QString("ComboBox%1").arg(number));
  }
  // The show event goes straight to TabSheet3. The page is disabled, so the tests fill its boxes
  // this way rather than by opening the page.
  void ShowPage() {
    QShowEvent show;
    QApplication::sendEvent(ui_.TabSheet3, &show);
  }
};

// The fill must happen only once. A second showing neither appends ten more items nor resets a
// choice the user made.
TEST_F(CustomFrequencyTest, BoxesAreFilledOnceAtTheFirstShowing) {
  EXPECT_EQ(Box(7)->count(), 0);
  ShowPage();
  for (int row = 0; row < 10; ++row) {
    for (const int number : {7 + row, 17 + row}) {
      ASSERT_EQ(Box(number)->count(), 10);
      EXPECT_EQ(Box(number)->itemText(9), "CH9");
      // Row 3, for example, shows "CH3" in both box 10 and box 20.
      EXPECT_EQ(Box(number)->currentText(), QString("CH%1").arg(row));
    }
  }
  Box(20)->setCurrentIndex(5);
  ShowPage();
  EXPECT_EQ(Box(20)->currentText(), "CH5");
  EXPECT_EQ(Box(20)->count(), 10);
}

// Row c's slot address is 0xA8 + 4·c. Channel 0 gives 0xA8, 9 gives 0xCC, 3 gives 0xB4 and 5 gives
// 0xBC.
TEST_F(CustomFrequencyTest, SetChWritesOneTransmitEntry) {
  ShowPage();
  struct Case {
    int channel;
    int set;    // RadioGroup2 item
    int entry;  // chosen in the row's "TX Freq" box
    int address;
    const char* bytes;
  };
  const Case cases[] = {
      {0, 0, 0, 0xA8, "43 94 1F 50"},  // defaults, "High 434MHz"
      {9, 3, 0, 0xCC, "43 93 EC 50"},  // "QXH-TRS", row 9 on "CH0"
      {3, 0, 5, 0xB4, "43 A9 85 50"},
      {5, 2, 5, 0xBC, "63 A3 4F 38"},  // "Low LO ONLY"
  };
  // Indexed by channel: Button17Click sets CH0, and so on up to Button26Click for CH9.
  void (TForm1::*handlers[10])() = {&TForm1::Button17Click, &TForm1::Button18Click,
                                    &TForm1::Button19Click, &TForm1::Button20Click,
                                    &TForm1::Button21Click, &TForm1::Button22Click,
                                    &TForm1::Button23Click, &TForm1::Button24Click,
                                    &TForm1::Button25Click, &TForm1::Button26Click};
  // The module keeps every command it took, so the count adds up across cases (4, 8, 12, 16). Only
  // the newest four are compared.
  size_t written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    ui_.RadioGroup2->setItemIndex(c.set);
    Box(17 + c.channel)->setCurrentIndex(c.entry);
    (form_.*handlers[c.channel])();
    ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
    written += 4;
    ASSERT_TRUE(module_.WaitForCommands(written));
    const auto commands = module_.Commands();
    EXPECT_EQ(std::vector<std::string>(commands.end() - 4, commands.end()),
              WritesFrom(c.address, 4));
    EXPECT_EQ(ModuleBytes(c.address, 4), c.bytes);
  }
  // Slot 0x80 is checked after all four cases.
  EXPECT_EQ(ModuleBytes(0x80, 4), "80 81 82 83");  // the receive block keeps its bytes
  EXPECT_EQ(ui_.CGauge3->Progress(), 100);         // moved by the jobs: maximum − 0
}

// The first click comes before any showing, so no entry can be chosen. Sets 1, 4 and 5 have no
// table. That gives four boxes; the third one is not checked by text.
TEST_F(CustomFrequencyTest, SetChRefusesASetWithoutTableOrAnUnfilledBox) {
  EXPECT_FALSE(ui_.TabSheet3->isEnabled());  // the page is disabled: tested through its handlers
  form_.Button17Click();                     // boxes not filled yet: no entry chosen
  ShowPage();
  for (const int set : {1, 4, 5}) {
    ui_.RadioGroup2->setItemIndex(set);
    form_.Button17Click();
  }
  const auto shown = setup_.env.boxes.Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "No entry is chosen for CH0.");
  EXPECT_EQ(shown[1].text, "There is no channel table for \"Low 434MHz\".");
  EXPECT_EQ(shown[3].text, "There is no channel table for \"Kestrin\".");
  EXPECT_FALSE(WriteJobTimer(form_)->isActive());
  EXPECT_EQ(ImageSlot(form_, 0xA8), "");
  EXPECT_EQ(module_.Received(), "");
}

// The job writes 120 bytes, from 0x58 to 0xCF. ProgressBar1 only gets the maximum; CGauge3 is the
// gauge that advances. The first 40 bytes match the 40 at 0xA8.
TEST_F(CustomFrequencyTest, SetKestrinWritesTheWholeTable) {
  FastTicks();
  form_.SetKestrinClick();
  EXPECT_EQ(ui_.ProgressBar1->maximum(), 120);
  EXPECT_EQ(ui_.ProgressBar1->value(), 0);  // nothing moves it
  EXPECT_EQ(ui_.CGauge3->MaxValue(), 120);
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(120));
  EXPECT_EQ(module_.Commands(), WritesFrom(0x58, 120));
  EXPECT_EQ(module_.Memory(0x58), 0x5F);
  EXPECT_EQ(module_.Memory(0x80), 0x7A);
  EXPECT_EQ(ModuleBytes(0x58, 40), ModuleBytes(0xA8, 40));
  EXPECT_EQ(ui_.CGauge3->Progress(), 120);
}

}  // namespace
