// SPDX-License-Identifier: GPL-3.0-or-later
// The Simple Settings page end to end: what each control sends through a
// real pty to the virtual module, and the activity log it leaves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "main/line_history.h"
#include "main/radio_group.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "protocol/command_texts.h"
#include "serial/serial_comms.h"
#include "stored_module.h"
#include "ui_tform1.h"
#include "wait.h"
#include "window_internals.h"

namespace {

// Fixture over a window wired to the virtual module through a real pty, with helpers that wait for
// the form to go idle, check one exchange and its log, and clear the records between steps.
class SimpleSettingsTest : public WindowWithModule {
 protected:
  // The options reach the virtual module, so the derived fixtures below can start it as a
  // transmit-only or silent module; the default `{}` is the ordinary echoing module.
  explicit SimpleSettingsTest(const ModuleOptions& options = {}) : WindowWithModule(options) {}

  // True once the form has no transaction open, false if WaitFor gives up first; callers assert on
  // it so a stuck transaction fails the test instead of polluting the next step.
  bool Idle() {
    return WaitFor([&] { return !TransactionBusy(form_); });
  }
  // The module's record and the log once the exchange of `command` is over.
  void ExpectExchange(const std::string& command) {
    // The form must be idle before the record is read, or the ACK may not have been written yet.
    ASSERT_TRUE(Idle());
    // The module records the command it received and then the form's answer, so a confirmed
    // exchange reads as the command followed directly by "ACK".
    ASSERT_TRUE(WaitFor([&] { return module_.Received() == command + "ACK"; }))
        << module_.Received();
    const std::string log =
        "SENT:\t\t" + command + "\r\nRECEIVED:\t" + command + "\r\nSENT:\t\tACK\r\n";
    // `rfind(log, 0) == 0` checks only that the log starts with the exchange, so a reply the
    // module sends afterwards (a query's answer, the version) does not fail the check.
    EXPECT_TRUE(WaitFor([&] { return ui_.Memo2->Text().rfind(log, 0) == 0; })) << ui_.Memo2->Text();
  }
  // Starts a fresh record once earlier answers have been shown.
  void Reset() {
    // Waits until the flush timer has stopped and nothing is left in Rx1, so late answers from the
    // last exchange land before the records are cleared rather than in the next step's log. The
    // result is ignored: if the wait times out, the reset goes ahead anyway.
    WaitFor([&] { return !Port1FlushTimer(form_)->isActive() && form_.Rx1.RxText().empty(); });
    module_.ClearRecords();
    ui_.Memo2->Clear();
  }
};

TEST_F(SimpleSettingsTest, StartsWithThePresetChoosers) {
  EXPECT_EQ(ui_.ModuleChooserGroup->ItemText(), "TRS");
  EXPECT_EQ(ui_.FrequencyChooser->ItemText(), "QXL");
  EXPECT_EQ(ui_.UARTComboBox1->currentText(), "QX_CMD#U4   (19200)");
  EXPECT_EQ(ui_.POWERComboBox1->currentText(), "QX_CMD#P9");
  EXPECT_EQ(ui_.FREQComboBox1->currentText(), "QX_CMD#C7  (Channel 7)");
  EXPECT_EQ(ui_.OTHERComboBox1->currentText(), "QX_CMD#H1 (Handshaking ON)");
  EXPECT_EQ(ui_.TESTMODESComboBox1->currentText(), "QX_CMD#T0 (High Side Carrier ON)");
  EXPECT_EQ(ui_.Edit15->text(), "QX_CMD#T3");
  EXPECT_EQ(ui_.CheckBox1->toolTip(),
            "Enable to set Default power setting for the current channel.");
  // The fast-ACK box is disabled from the start; in the shown tests only the form checks it, as a
  // fast acknowledgement arrives.
  EXPECT_FALSE(ui_.FAST_ACK_CB->isEnabled());
}

// Selects each position of each list in turn, presses that list's update button, and checks
// exactly what the module received and what was logged.
TEST_F(SimpleSettingsTest, EveryPositionOfEveryListSendsItsCommand) {
  struct List {
    QComboBox* list;
    QPushButton* update;
    std::vector<std::string> commands;  // by position; "" sends nothing
  };
  const List lists[] = {
      {ui_.POWERComboBox1,
       ui_.Button30,
       {"QX_CMD#P0", "QX_CMD#P1", "QX_CMD#P2", "QX_CMD#P3", "QX_CMD#P4", "QX_CMD#P5", "QX_CMD#P6",
        "QX_CMD#P7", "QX_CMD#P8", "QX_CMD#P9", "QX_CMD#P?"}},
      {ui_.FREQComboBox1,
       ui_.Button27,
       {"QX_CMD#C0", "QX_CMD#C1", "QX_CMD#C2", "QX_CMD#C3", "QX_CMD#C4", "QX_CMD#C5", "QX_CMD#C6",
        "QX_CMD#C7", "QX_CMD#C8", "QX_CMD#C9", "QX_CMD#C?"}},
      {ui_.OTHERComboBox1,
       ui_.OtherSettingsUpdateButton,
       {"QX_CMD#H1", "QX_CMD#H2", "QX_CMD#I7", "QX_CMD#I8", "QX_CMD#A00", "QX_CMD#A01",
        "QX_CMD#A10", "QX_CMD#A11", ""}},
      {ui_.TESTMODESComboBox1,
       ui_.TestModeUpdateButton,
       {"QX_CMD#T0", "QX_CMD#T1", "QX_CMD#T2", "QX_CMD#T3", "QX_CMD#T4"}},
  };
  for (const List& l : lists) {
    // The table must match the list's length, so an item added to or removed from a list fails
    // here rather than going untested.
    ASSERT_EQ(l.list->count(), static_cast<int>(l.commands.size()));
    for (size_t position = 0; position < l.commands.size(); ++position) {
      const std::string& command = l.commands[position];
      SCOPED_TRACE(command.empty() ? "empty item" : command);
      // Each position starts from empty records, so the exact log comparison below sees only this
      // position's exchange.
      Reset();
      l.list->setCurrentIndex(static_cast<int>(position));
      l.update->click();
      // The last item of the other-settings list has no command; the checks run right after the
      // click, without waiting, since nothing should be queued.
      if (command.empty()) {
        EXPECT_EQ(ui_.Memo2->Text(), "");  // nothing sent, nothing logged
        EXPECT_FALSE(TransactionBusy(form_));
        continue;
      }
      ASSERT_TRUE(Idle());
      ASSERT_TRUE(WaitFor([&] { return module_.Received() == command + "ACK"; }))
          << module_.Received();
      // Queries and the version string are answered after the exchange; the
      // settings asked for are the last ones set in this loop.
      std::string reply;
      // The replies depend on order: P9 is selected just before P? (positions 9 and 10), so the
      // module reports P9; C? likewise follows C9.
      if (command == "QX_CMD#P?") reply = "P9\r\n";
      if (command == "QX_CMD#C?") reply = "C9\r\n";
      if (command == "QX_CMD#T3") reply = ModuleProtocol::kVersion;
      const std::string log = "SENT:\t\t" + command + "\r\nRECEIVED:\t" + command +
                              "\r\nSENT:\t\tACK\r\n" +
                              (reply.empty() ? "" : "RECEIVED:\t" + reply + "\r\n");
      // Exact equality here, unlike ExpectExchange, so no stray line may follow the exchange or
      // the expected reply.
      EXPECT_TRUE(WaitFor([&] { return ui_.Memo2->Text() == log; })) << ui_.Memo2->Text();
      // After I7 the module answers with the 0x06 byte instead of ACK. Sending I8 by hand puts it
      // back before the next positions run, and the same exchange shows the fast-ACK box being
      // checked and the byte logged by name on both sides.
      if (command == "QX_CMD#I7") {  // the module is now in fast-acknowledge mode
        Reset();
        form_.SendCommand("QX_CMD#I8");
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(WaitFor([&] { return module_.Received() == "QX_CMD#I8\x06"; }));
        EXPECT_TRUE(WaitFor([&] { return ui_.FAST_ACK_CB->isChecked(); }));
        EXPECT_TRUE(WaitFor([&] {
          return ui_.Memo2->Text() ==
                 "SENT:\t\tQX_CMD#I8\r\nRECEIVED:\t'0x06' (FAST ACK)\r\nSENT:\t\t'0x06' (FAST "
                 "ACK)\r\n";
        })) << ui_.Memo2->Text();
      }
    }
  }
  // By the end the later plain-ACK exchanges are expected to have left the fast-ACK box unchecked.
  EXPECT_FALSE(ui_.FAST_ACK_CB->isChecked());
}

// Each UART position asks whether to change the PC side too; Yes opens one settings dialog and No
// opens none, and the command is sent either way.
TEST_F(SimpleSettingsTest, UartUpdateAsksAboutThePcSettings) {
  for (int position = 0; position < 7; ++position) {
    const std::string command = commands::Uart(position);
    SCOPED_TRACE(command);
    // Even positions answer Yes: positions 0, 2, 4 and 6 give four dialogs over the loop, and
    // positions 1, 3 and 5 give none.
    const bool yes = position % 2 == 0;
    Reset();
    const size_t boxesBefore = setup_.env.boxes.Shown().size();
    const int dialogsBefore = setup_.env.dialogs.shown;
    // The answer is queued before the click because the box is shown during the click itself.
    setup_.env.boxes.Answer(yes ? BoxResult::Yes : BoxResult::No);
    ui_.UARTComboBox1->setCurrentIndex(position);
    ui_.UART_UPDATE_Button3->click();
    const auto shown = setup_.env.boxes.Shown();
    ASSERT_EQ(shown.size(), boxesBefore + 1);
    EXPECT_EQ(shown.back().caption, "System Change");
    EXPECT_EQ(shown.back().text,
              "You have sent a command to alter the Modules RS232 settings.\nDo you want to change "
              "the PC settings?");
    EXPECT_EQ(shown.back().icon, BoxIcon::Question);
    EXPECT_EQ(shown.back().buttons, BoxButtons::YesNo);
    EXPECT_EQ(setup_.env.dialogs.shown, dialogsBefore + (yes ? 1 : 0));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(WaitFor([&] { return module_.Received() == command + "ACK"; }))
        << module_.Received();
  }
  // The test environment's dialogs change nothing, so the PC side stays at the preset 19200.
  EXPECT_EQ(form_.Comms->GetBaudRate(), "19200");  // the dialogs were left unchanged
}

// Ticking the default-power box turns positions 0 to 9 into lowercase "p" commands (position 5
// shows "QX_CMD#p5") while the query item stays "P?", and the selected index survives each switch.
TEST_F(SimpleSettingsTest, SetDefaultSwitchesThePowerItemsKeepingTheSelection) {
  ui_.POWERComboBox1->setCurrentIndex(5);
  ui_.CheckBox1->click();
  EXPECT_EQ(ui_.POWERComboBox1->currentIndex(), 5);
  EXPECT_EQ(ui_.POWERComboBox1->currentText(), "QX_CMD#p5");
  EXPECT_EQ(ui_.POWERComboBox1->itemText(10), "QX_CMD#P?");
  ui_.Button30->click();
  ExpectExchange("QX_CMD#p5");
  Reset();
  ui_.POWERComboBox1->setCurrentIndex(10);
  ui_.Button30->click();
  ExpectExchange("QX_CMD#P?");
  ui_.POWERComboBox1->setCurrentIndex(3);
  ui_.CheckBox1->click();
  EXPECT_EQ(ui_.POWERComboBox1->currentText(), "QX_CMD#P3");
}

// Button3 sends Edit15's text unchanged; the preset T3 is answered with the version string after
// the ACK.
TEST_F(SimpleSettingsTest, TypedCommandsGoOutAsTyped) {
  ui_.Button3->click();  // the default text
  const std::string log =
      std::string("SENT:\t\tQX_CMD#T3\r\nRECEIVED:\tQX_CMD#T3\r\nSENT:\t\tACK\r\n") +
      "RECEIVED:\t" + ModuleProtocol::kVersion + "\r\n";
  ASSERT_TRUE(WaitFor([&] { return ui_.Memo2->Text() == log; })) << ui_.Memo2->Text();
  EXPECT_EQ(module_.Received(), "QX_CMD#T3ACK");
  Reset();
  ui_.Edit15->clear();
  // With an empty text only the empty "SENT" line is logged, and it is checked at once, without a
  // wait.
  ui_.Button3->click();  // an empty command still goes through SendCommand
  EXPECT_EQ(ui_.Memo2->Text(), "SENT:\t\t\r\n");
}

// Enter in the two boxes that send does what their buttons do; Up and Down
// recall what was sent, none twice in a row, and Down past the newest
// brings back what was being typed.
TEST_F(SimpleSettingsTest, EnterSendsAndUpAndDownRecallWhatWasSent) {
  ui_.Edit15->setText(QStringLiteral("QX_CMD#C7"));
  QTest::keyClick(ui_.Edit15, Qt::Key_Return);
  ExpectExchange("QX_CMD#C7");
  Reset();
  // Sending the same text twice in a row sends it both times but adds it to the recall list only
  // once.
  QTest::keyClick(ui_.Edit15, Qt::Key_Return);  // the same again: sent, kept once
  ExpectExchange("QX_CMD#C7");
  Reset();
  ui_.Edit15->setText(QStringLiteral("QX_CMD#P5"));
  ui_.Button3->click();  // by the button: kept all the same
  ExpectExchange("QX_CMD#P5");

  // Up to the oldest entry, then Down back to the newest. Because C7 was kept once, a second Up
  // stays on C7; a Down past P5 restores the half-typed text, and a further Down leaves it as it
  // is.
  ui_.Edit15->setText(QStringLiteral("QX_CMD#H"));  // being typed
  const struct {
    Qt::Key key;
    const char* shown;
  } walk[] = {{Qt::Key_Up, "QX_CMD#P5"},   {Qt::Key_Up, "QX_CMD#C7"},  {Qt::Key_Up, "QX_CMD#C7"},
              {Qt::Key_Down, "QX_CMD#P5"}, {Qt::Key_Down, "QX_CMD#H"}, {Qt::Key_Down, "QX_CMD#H"}};
  for (const auto& step : walk) {
    QTest::keyClick(ui_.Edit15, step.key);
    EXPECT_EQ(ui_.Edit15->text().toStdString(), step.shown);
  }

  // "Text To Send:" sends on Enter exactly what "Send Text" sends.
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet2);
  Reset();
  // "Send Text" sends Edit20's preset text; its log becomes the reference for the Enter key below.
  ui_.BitBtn6->click();
  ASSERT_TRUE(WaitFor([&] { return module_.Received() == "Tavimo Evaluation Test"; }))
      << module_.Received();
  const std::string byButton = ui_.Memo2->Text();
  Reset();
  QTest::keyClick(ui_.Edit20, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return module_.Received() == "Tavimo Evaluation Test"; }))
      << module_.Received();
  EXPECT_EQ(ui_.Memo2->Text(), byButton);
  ui_.Edit20->clear();
  // Edit20 keeps its own recall list, separate from Edit15's.
  QTest::keyClick(ui_.Edit20, Qt::Key_Up);
  EXPECT_EQ(ui_.Edit20->text(), QStringLiteral("Tavimo Evaluation Test"));

  // At most the last fifty.
  for (int i = 0; i < 60; ++i) {
    ui_.Edit15->setText(QString::number(i));
    // Only the pressed signal is emitted, so each text is added to the recall list without
    // starting an exchange.
    emit ui_.Button3->pressed();  // kept as a click keeps it, without sending
  }
  const auto& entries = ui_.Edit15->findChild<LineHistory*>()->Entries();
  // Sixty texts pushed past the earlier entries leave only the last kLength. With fifty, 60 − 50 =
  // 10, so "10" is the oldest kept and "59" the newest.
  ASSERT_EQ(entries.size(), LineHistory::kLength);
  EXPECT_EQ(entries.front(), QStringLiteral("10"));
  EXPECT_EQ(entries.back(), QStringLiteral("59"));
}

// Fixture whose module never echoes, for the transmit-only module type.
class TransmitOnlyModuleTest : public SimpleSettingsTest {
 protected:
  TransmitOnlyModuleTest() : SimpleSettingsTest(TransmitOnlyModule()) {}
};

TEST_F(TransmitOnlyModuleTest, OneDelayedAckFollowsQuickCommands) {
  ui_.ModuleChooserGroup->Click(0);  // "TS"
  form_.SendCommand("QX_CMD#C3");
  form_.SendCommand("QX_CMD#C4");
  // Each quick command restarts the delayed-ACK timer instead of opening a transaction, so two
  // commands sent back to back are followed by a single ACK.
  EXPECT_TRUE(DelayedAckTimer(form_)->isActive());
  EXPECT_FALSE(TransactionBusy(form_));  // no transaction for a module that cannot echo
  ASSERT_TRUE(WaitFor([&] { return !DelayedAckTimer(form_)->isActive(); }));
  EXPECT_TRUE(WaitFor([&] { return module_.Received() == "QX_CMD#C3QX_CMD#C4ACK"; }));
  // Waits until the module has registered at least one command, then checks that the last one it
  // took was the second.
  EXPECT_TRUE(module_.WaitForCommands(1));  // the module took the second command
  EXPECT_EQ(module_.Commands().back(), "QX_CMD#C4");
  EXPECT_EQ(ui_.Memo2->Text(), "SENT:\t\tQX_CMD#C3\r\nSENT:\t\tQX_CMD#C4\r\nSENT:\t\tACK\r\n");
}

TEST_F(SimpleSettingsTest, NoSelectedModuleTypeSendsNothing) {
  // Index −1 leaves no module type selected; SendCommand then neither logs, nor sends, nor opens a
  // transaction.
  ui_.ModuleChooserGroup->setItemIndex(-1);
  form_.SendCommand("QX_CMD#C3");
  EXPECT_EQ(ui_.Memo2->Text(), "");
  EXPECT_FALSE(TransactionBusy(form_));
}

class SilentModuleTest : public SimpleSettingsTest {
 protected:
  // SilentAt(0): the module gives no answer from the very first command.
  SilentModuleTest() : SimpleSettingsTest(SilentAt(0)) {}
};

TEST_F(SilentModuleTest, UnansweredCommandIsAbandonedOnTheTenthWatchdogTick) {
  ui_.ModuleChooserGroup->Click(1);  // "RS"
  form_.SendCommand("QX_CMD#C3");
  EXPECT_TRUE(WatchdogTimer(form_)->isActive());
  EXPECT_TRUE(TransactionBusy(form_));
  // Ten watchdog ticks must fit in the 3000 ms wait, or the test fails here.
  ASSERT_TRUE(WaitFor([&] { return !TransactionBusy(form_); }, 3000));
  EXPECT_EQ(RetryTicksOf(form_), 10);
  EXPECT_FALSE(WatchdogTimer(form_)->isActive());
  EXPECT_EQ(ui_.Memo2->Text(), "SENT:\t\tQX_CMD#C3\r\n");
  // After the command is abandoned, the form's own receive hook is back in place for later
  // traffic.
  EXPECT_EQ(form_.Comms->GetReceiveHook(), &TForm1::RxHook);
}

}  // namespace
