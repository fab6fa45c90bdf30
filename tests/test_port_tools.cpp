// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and keeping the module against virtual modules: port
// descriptions and fixed names, Find Module, and the automatic reconnect
// after a pulled and replugged adapter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <climits>
#include <mutex>

#include "endless_line.h"
#include "main/text_memo.h"
#include "main/tools/find_module_dialog.h"
#include "serial/port_info.h"
#include "serial/serial_comms.h"
#include "serial/trs232_form.h"
#include "stored_module.h"
#include "wait.h"
#include "window_internals.h"

namespace {

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

ModuleOptions AtRate(int baud) {
  ModuleOptions options;
  options.rateStrict = baud;
  return options;
}

ModuleOptions Silent() {
  ModuleOptions options;
  options.echo = false;
  return options;
}

// A module that answers only at 9600 baud on COM1 (stored at 19200), and
// one that never answers on COM2.
class FindModuleTest : public WindowWithModule {
 protected:
  FindModuleTest() : WindowWithModule(AtRate(9600)) {
    setup_.env.Register("COM2", silent_.PortPath());
  }
  VirtualModule silent_{Silent()};
};

TEST_F(FindModuleTest, FindsTheModuleAtItsRateAmongOtherPortsAndUsesIt) {
  std::vector<FinderAnswer> answers;
  QString result, tries;
  setup_.env.dialogs.Then([&](QDialog& dialog) {
    auto& find = static_cast<FindModuleDialog&>(dialog);
    ASSERT_TRUE(WaitFor([&] { return find.Finished(); }, 20000));
    answers = find.Answers();
    result = find.FindResult->text();
    tries = find.FindLog->toPlainText();
    ASSERT_EQ(find.AnswerList->currentRow(), 0);
    find.UseButton->click();
  });
  FindModule1(form_)->trigger();

  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].port, "COM1");
  EXPECT_EQ(answers[0].baud, 9600);
  EXPECT_EQ(answers[0].reply, "DAXO Tavimo virtual module V1.00");
  EXPECT_TRUE(result.contains("transmit-only")) << result.toStdString();
  EXPECT_TRUE(result.contains("press \"Use This Port and Rate\"")) << result.toStdString();
  // Every try's outcome, the silent ones too.
  EXPECT_TRUE(
      tries.startsWith("COM1 at 19200 baud: \"QX_CMD#T3\"\n  no answer\n"
                       "COM1 at 9600 baud: \"QX_CMD#T3\"\n  answered: DAXO Tavimo"))
      << tries.toStdString();
  EXPECT_TRUE(tries.endsWith("COM2 at 2400 baud: \"QX_CMD#T3\"\n  no answer"))
      << tries.toStdString();
  // Used and kept as the settings dialog's OK would.
  ASSERT_EQ(form_.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form_.Comms->GetPort(), "COM1");
  EXPECT_EQ(form_.Comms->GetBaudRate(), "9600");
  EXPECT_EQ(setup_.env.Stored("Com"), "COM1");
  EXPECT_EQ(setup_.env.Stored("Baud"), "9600");
  // The module now understands the program: after the search's version
  // query, the next command is confirmed.
  ui_.Button27->click();
  EXPECT_TRUE(module_.WaitForCommands(2));
  EXPECT_EQ(module_.Commands(), (std::vector<std::string>{"QX_CMD#T3", "QX_CMD#C7"}));
}

TEST_F(FindModuleTest, ClosedWithoutAChoiceTheOldPortIsBack) {
  setup_.env.dialogs.Then([&](QDialog& dialog) {
    auto& find = static_cast<FindModuleDialog&>(dialog);
    ASSERT_TRUE(WaitFor([&] { return find.Finished(); }, 20000));
    dialog.reject();
  });
  FindModule1(form_)->trigger();
  ASSERT_EQ(form_.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form_.Comms->GetPort(), "COM1");
  EXPECT_EQ(form_.Comms->GetBaudRate(), "19200");
  EXPECT_EQ(setup_.env.Stored("Baud"), "19200");
}

TEST_F(FindModuleTest, DuringAWriteJobTheUserDecides) {
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet9);
  ui_.Button36->click();  // "SET": a 120-byte write job
  ASSERT_TRUE(WriteJobTimer(form_)->isActive());
  setup_.env.boxes.Answer(BoxResult::No);
  FindModule1(form_)->trigger();
  ASSERT_EQ(setup_.env.boxes.Shown().size(), 1u);
  EXPECT_EQ(setup_.env.boxes.Shown()[0].buttons, BoxButtons::YesNoDefaultNo);
  EXPECT_EQ(setup_.env.dialogs.shown, 0);  // no search: the job goes on
  EXPECT_TRUE(WriteJobTimer(form_)->isActive());
  EXPECT_EQ(form_.Comms->State(), SerialComms::PortState::Open);
}

// The stored port echoes the query and then passes on radio text without a
// pause. Closing the dialog while the search's try waits there ends the
// search at once, its thread with it, before the port is opened again for
// the window: the old port is back, without a "Com Error".
TEST(FindModuleOnABusyLineTest, CloseDuringTheStreamEndsTheSearchAndTheOldPortIsBack) {
  WindowEnvironment env;
  EndlessLine busy(ModuleFinder::kQuery, EndlessLine::Pace::Trickle);
  env.Register("COM1", busy.Path());
  env.Store("COM1");
  TForm1 form;
  ASSERT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  env.dialogs.Then([&](QDialog& dialog) {
    ASSERT_TRUE(WaitFor([&] { return busy.Echoes() >= 1; }, 20000));
    dialog.reject();  // "Close", while the try waits for a reply on the busy line
  });
  FindModule1(form)->trigger();
  EXPECT_FALSE(busy.Exhausted());  // the search did not wait for the line to fall quiet
  EXPECT_TRUE(env.boxes.Shown().empty());
  ASSERT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  EXPECT_EQ(form.Comms->GetPort(), "COM1");
}

// COM1 leads through a stable link (as /dev/serial/by-id does) to the module.
struct ReplugSetup {
  StoredModule setup;
  std::string stable = setup.env.home.Path() + "/by-id/usb-virtual-module";
  std::atomic<int> returns{0};
  ReplugSetup() {
    ::mkdir((setup.env.home.Path() + "/by-id").c_str(), 0755);
    ::symlink(setup.module.PortPath().c_str(), stable.c_str());
    setup.env.Register("COM1", stable);
    setup.module.SetReplugObserver([this](const std::string& path) {
      ::symlink(path.c_str(), stable.c_str());
      ++returns;
    });
  }
  void Unplug() {
    ::unlink(stable.c_str());  // the device goes with the adapter
    setup.module.Vanish(std::chrono::milliseconds(300));
  }
};

TEST(ReconnectTest, TheSameDeviceIsOpenedAgainWithItsSettingsAndTheNextCommandGoesThrough) {
  ReplugSetup replug;
  TForm1 form;
  ReconnectAutomatically1(form)->trigger();
  ASSERT_TRUE(ReconnectAutomatically1(form)->isChecked());
  form.Comms->SetBaudRate("38400");  // carried over to the device when it is back

  replug.Unplug();
  const std::string line = "PORT:\t\tCOM1 reconnected to ";
  ASSERT_TRUE(WaitFor([&] { return form.ui->Memo2->Text().find(line) != std::string::npos; }));
  EXPECT_EQ(replug.returns.load(), 1);
  EXPECT_NE(form.ui->Memo2->Text().find(", 38400 8N1 NONE\r\n"), std::string::npos)
      << form.ui->Memo2->Text();
  EXPECT_FALSE(form.Comms->LineLost());
  EXPECT_EQ(form.Comms->GetBaudRate(), "38400");
  EXPECT_EQ(RealPath(form.Comms->DevicePath()), RealPath(replug.stable));

  replug.setup.module.ClearRecords();
  form.ui->Button27->click();
  EXPECT_TRUE(replug.setup.module.WaitForCommands(1));
  EXPECT_TRUE(replug.setup.module.WaitUntil(
      [](const std::string& received, const std::string&) { return received == "QX_CMD#C7ACK"; }));
}

TEST(ReconnectTest, OffTheLostLineStaysLost) {
  ReplugSetup replug;
  TForm1 form;
  ASSERT_FALSE(ReconnectAutomatically1(form)->isChecked());
  replug.Unplug();
  ASSERT_TRUE(WaitFor([&] { return replug.returns.load() == 1 && form.Comms->LineLost(); }));
  QCoreApplication::processEvents();  // the lost line's report has been handled
  auto* timer = ReconnectAutomatically1(form)->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(form.Comms->LineLost());
  EXPECT_EQ(form.ui->Memo2->Text().find("PORT:"), std::string::npos);
  // The lost line is said in its box, as always.
  const auto boxes = replug.setup.env.boxes.Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
}

std::vector<std::string> PortLines(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t at = log.find("PORT:"); at != std::string::npos; at = log.find("PORT:", at + 1))
    lines.push_back(log.substr(at, log.find("\r\n", at) - at));
  return lines;
}

// With reconnect on, an adapter that keeps dropping out is told in the
// activity log, loss and return in turn, with no box to click away; only a
// device that stays away is said in a box, once, and its return still in the log.
TEST(ReconnectTest, LossesGoToTheLogAndOnlyADeviceThatStaysAwayToABox) {
  ReplugSetup replug;
  TForm1 form;
  ReconnectAutomatically1(form)->trigger();
  constexpr size_t kFlaps = 4;
  for (size_t flap = 1; flap <= kFlaps; ++flap) {
    replug.Unplug();
    ASSERT_TRUE(WaitFor([&] { return PortLines(form.ui->Memo2->Text()).size() == 2 * flap; }));
  }
  const std::vector<std::string> lines = PortLines(form.ui->Memo2->Text());
  for (size_t i = 0; i < lines.size(); ++i) {
    const char* expected =
        i % 2 == 0 ? "PORT:\t\tCOM1 lost its line (" : "PORT:\t\tCOM1 reconnected to ";
    EXPECT_EQ(lines[i].rfind(expected, 0), 0u) << lines[i];
  }
  EXPECT_TRUE(replug.setup.env.boxes.Shown().empty());

  // Away for longer: the adapter's device returns only after the box.
  std::mutex mutex;
  std::string returnedPath;
  replug.setup.module.SetReplugObserver([&](const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    returnedPath = path;
  });
  replug.Unplug();
  ASSERT_TRUE(WaitFor([&] { return !replug.setup.env.boxes.Shown().empty(); }, 30000));
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !returnedPath.empty();
  }));
  {
    std::lock_guard<std::mutex> lock(mutex);
    ::symlink(returnedPath.c_str(), replug.stable.c_str());
  }
  ASSERT_TRUE(WaitFor([&] { return PortLines(form.ui->Memo2->Text()).size() == 2 * kFlaps + 2; }));
  EXPECT_EQ(PortLines(form.ui->Memo2->Text()).back().rfind("PORT:\t\tCOM1 reconnected to ", 0), 0u);
  const auto boxes = replug.setup.env.boxes.Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("COM1 lost its line (", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("has not come back"), std::string::npos) << boxes[0].text;
}

// Passes everything on to the port's own tap; once armed, the device goes
// again the moment the lost line is closed to be opened anew: between the
// look that found it back and the open.
class GoesAgainAtTheOpen : public PortTap {
 public:
  GoesAgainAtTheOpen(std::string stable) : stable_(std::move(stable)) {}
  void Wrap(SerialComms& port) {
    inner_ = port.Tap();
    port.SetTap(this);
  }
  void Arm() { armed_ = true; }
  // Puts the adapter's device back where it was when it went again.
  void Return() { ::symlink(target_.c_str(), stable_.c_str()); }
  bool WentAgain() const { return wentAgain_; }
  int FailedOpens() const { return failedOpens_; }

  void Sent(const std::string& port, const char* data, size_t size) override {
    inner_->Sent(port, data, size);
  }
  void Received(const std::string& port, const char* data, size_t size) override {
    inner_->Received(port, data, size);
  }
  void Event(const std::string& port, PortEvent event, const std::string& detail) override {
    if (event == PortEvent::Closed && armed_.exchange(false)) {
      target_ = LinkTarget(stable_);
      ::unlink(stable_.c_str());
      wentAgain_ = true;
    }
    if (event == PortEvent::Failed) ++failedOpens_;
    inner_->Event(port, event, detail);
  }
  bool TellsLineLoss() const override { return inner_->TellsLineLoss(); }

 private:
  std::string stable_, target_;
  PortTap* inner_ = nullptr;
  std::atomic<bool> armed_{false}, wentAgain_{false};
  std::atomic<int> failedOpens_{0};
};

TEST(ReconnectTest, ADeviceThatGoesAgainBeforeTheOpenIsWaitedForQuietly) {
  ReplugSetup replug;
  GoesAgainAtTheOpen tap(replug.stable);  // outlives the window's port
  TForm1 form;
  tap.Wrap(*form.Comms);
  ReconnectAutomatically1(form)->trigger();
  tap.Arm();
  replug.Unplug();
  ASSERT_TRUE(WaitFor([&] { return tap.FailedOpens() >= 1; }));
  EXPECT_TRUE(tap.WentAgain());
  tap.Return();
  const std::string line = "PORT:\t\tCOM1 reconnected to ";
  ASSERT_TRUE(WaitFor([&] { return form.ui->Memo2->Text().find(line) != std::string::npos; }));
  EXPECT_EQ(form.Comms->State(), SerialComms::PortState::Open);
  EXPECT_FALSE(form.Comms->LineLost());
  for (const auto& box : replug.setup.env.boxes.Shown()) EXPECT_NE(box.caption, "Com Error");

  replug.setup.module.ClearRecords();
  form.ui->Button27->click();
  EXPECT_TRUE(replug.setup.module.WaitUntil(
      [](const std::string& received, const std::string&) { return received == "QX_CMD#C7ACK"; }));
}

TEST(PortDescriptionTest, NamesTheDeviceAndGivesAnAdapterAFixedName) {
  StoredModule setup;
  TempDir byId;
  ScopedEnv folder("DAXO_BY_ID_DIR", byId.Path());
  const std::string stable = byId.Path() + "/usb-Maker_Adapter_A1-if00-port0";
  ::symlink(setup.module.PortPath().c_str(), stable.c_str());
  const std::string device = RealPath(setup.module.PortPath());

  PortDescription port = DescribePort("COM1");
  EXPECT_EQ(port.device, device);
  EXPECT_EQ(port.stableLink, stable);
  EXPECT_FALSE(port.HasStableName());
  EXPECT_EQ(DescriptionText(port), "COM1 -> " + device);
  EXPECT_EQ(DescriptionText(DescribePort("COM9")), "COM9: no device");

  TForm1 form;
  setup.env.dialogs.Then([&](QDialog& dialog) {
    auto& rs232 = static_cast<TRS232Form&>(dialog);
    EXPECT_TRUE(rs232.PortDescription->text().contains("Name this adapter COM1"))
        << rs232.PortDescription->text().toStdString();
    EXPECT_EQ(rs232.PortDescription->toolTip().toStdString(), "COM1 -> " + device);
    emit rs232.PortDescription->linkActivated(QStringLiteral("name"));
    EXPECT_EQ(rs232.PortDescription->toolTip().toStdString(),
              "COM1 -> " + device + " (fixed name)");
    rs232.close();
  });
  form.ChangeRS232Settings1Click();
  EXPECT_EQ(LinkTarget(setup.env.PortEntry("COM1")), stable);
  EXPECT_TRUE(DescribePort("COM1").HasStableName());
}

}  // namespace
