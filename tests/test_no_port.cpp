// SPDX-License-Identifier: GPL-3.0-or-later
// Sending without an open port, as a user meets it: the first-run dialog
// left with Cancel, or the module unplugged. Nothing is logged as sent that
// never left, and the user is told once why and how to choose a port.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "core/job_outcome.h"
#include "main/eliding_label.h"
#include "main/radio_group.h"
#include "main/status_display.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "serial/serial_comms.h"
#include "stored_module.h"
#include "ui_tform1.h"
#include "wait.h"
#include "window_internals.h"

namespace {

struct Action {
  const char* name;
  std::function<void(TForm1&)> act;
};

// Every way the pages put something on the wire that the log calls "SENT:".
std::vector<Action> Sends() {
  auto withType = [](int type, const char* command) {
    return [type, command](TForm1& f) {
      f.ui->ModuleChooserGroup->setItemIndex(type);
      f.SendCommand(command);
    };
  };
  return {
      {"command to an echoing module", withType(2, "QX_CMD#C3")},
      {"command to a transmit-only module", withType(0, "QX_CMD#C3")},
      {"single read", [](TForm1& f) { f.ui->Button5->click(); }},
      {"group identifier write job",
       [](TForm1& f) {
         f.ui->ModuleChooserGroup->setItemIndex(2);
         f.ui->Button12->click();
       }},
      {"blind write job",
       [](TForm1& f) {
         f.ui->ModuleChooserGroup->setItemIndex(0);
         f.ui->Button33->click();
       }},
  };
}

// Runs every send and waits until each one's loop, if any, has ended.
void SendAll(TForm1& form) {
  for (const Action& action : Sends()) {
    SCOPED_TRACE(action.name);
    action.act(form);
    EXPECT_TRUE(WaitFor([&] {
      return !WriteJobTimer(form)->isActive() && !BlindWriteTimer(form)->isActive() &&
             !DelayedAckTimer(form)->isActive() && !TransactionBusy(form);
    }));
  }
}

size_t NothingSentBoxes(const ScriptedBoxes& boxes) {
  size_t count = 0;
  for (const ShownBox& box : boxes.Shown()) count += box.text == kNothingSentText;
  return count;
}

TEST(NoPortTest, FirstRunLeftWithCancel) {
  WindowEnvironment env;
  VirtualModule module;
  env.Register("COM1", module.PortPath());
  env.dialogs.Then([](QDialog& d) { d.findChild<QPushButton*>("Button2")->click(); });
  TForm1 form;
  ASSERT_EQ(form.Comms->State(), SerialComms::PortState::None);
  const std::string start = form.ui->Memo2->Text();  // the start says no port is open
  SendAll(form);
  EXPECT_EQ(form.ui->Memo2->Text(), start);  // nothing claimed as sent
  EXPECT_EQ(module.Received(), "");
  EXPECT_EQ(NothingSentBoxes(env.boxes), 1u);  // said once, not per send
  EXPECT_EQ(env.boxes.Shown().size(), 1u);
}

TEST(NoPortTest, LineLostAfterTheModuleWasUnplugged) {
  StoredModule setup;
  TForm1 form;
  setup.module.HangUp();
  ASSERT_TRUE(WaitFor([&] { return form.Comms->LineLost(); }));
  const std::string before = setup.module.Received();
  SendAll(form);
  EXPECT_EQ(form.ui->Memo2->Text().find("SENT:"), std::string::npos) << form.ui->Memo2->Text();
  EXPECT_EQ(setup.module.Received(), before);
  EXPECT_EQ(NothingSentBoxes(setup.env.boxes), 1u);
}

// A start that opened no port says so where the user looks: the log's
// first line and, when it is on, the status line, each with the port, why,
// and where to choose one.
TEST(NoPortTest, TheStartSaysWhichPortWhyAndWhereToChoose) {
  struct Case {
    const char* name;
    bool stored;  // a port stored by an earlier run (COM7, where nothing is)
    std::string log;
    std::string status;
  } const cases[] = {
      {"first run left with Cancel", false,
       "PORT:\t\tNo port is open: the port settings were left without one. Choose one with "
       "File, Change RS232 Settings (Ctrl+R).\r\n",
       "no port; choose one with File, Change RS232 Settings (Ctrl+R)"},
      {"stored port that did not open", true,
       "PORT:\t\tCOM7 did not open: no device is there. Plug the adapter in, or choose another "
       "port: File, Change RS232 Settings (Ctrl+R).\r\n",
       // the system's words between the two parts ("no such file or directory")
       "COM7: failed: |; choose a port with File, Change RS232 Settings (Ctrl+R)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowEnvironment env;
    WindowEnvironment::OpenStore()->setValue("View/ShowStatus", "1");
    if (c.stored) {
      env.Register("COM7", env.home.Path() + "/gone");
      env.Store("COM7");
    }
    env.dialogs.Then([](QDialog& d) { d.close(); });  // the close box: no port
    TForm1 form;
    ASSERT_NE(form.Comms->State(), SerialComms::PortState::Open);
    EXPECT_EQ(form.ui->Memo2->Text(), c.log);
    EXPECT_EQ(form.ui->ChangeRS232Settings1->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QLabel* status = Status(form).StatusText;
    // The status line's text, with the system's own words (which differ
    // between systems) where the case has "|".
    const size_t gap = c.status.find('|');
    auto fits = [&](const std::string& shown) {
      if (gap == std::string::npos) return shown == c.status;
      const std::string before = c.status.substr(0, gap), after = c.status.substr(gap + 1);
      return shown.size() > before.size() + after.size() && shown.rfind(before, 0) == 0 &&
             shown.compare(shown.size() - after.size(), after.size(), after) == 0;
    };
    EXPECT_TRUE(WaitFor([&] { return fits(status->text().toStdString()); }))
        << status->text().toStdString();
    EXPECT_TRUE(status->isVisibleTo(&form));
  }
}

}  // namespace
