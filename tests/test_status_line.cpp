// SPDX-License-Identifier: GPL-3.0-or-later
// The optional status line against the virtual module and its faults: with
// View, "Show Status" off the status bar stays empty; on, it says which port
// is open and how the last command or job ended.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "common/hex_text.h"
#include "core/job_outcome.h"
#include "main/eliding_label.h"
#include "main/radio_group.h"
#include "main/status_display.h"
#include "memory/memory_map.h"
#include "page_test.h"
#include "protocol/command_texts.h"

namespace {

QLabel* StatusLabel(TForm1& form) { return form.findChild<QLabel*>(QStringLiteral("StatusText")); }
QAction* ShowStatus(TForm1& form) {
  return form.findChild<QAction*>(QStringLiteral("ShowStatus1"));
}

std::string Device(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : path;
}

struct StatusCase {
  const char* name;
  std::function<void(VirtualModule&, Ui::TForm1&)> act;
  // {port} stands for the open port's part, {last} for the last write of a job.
  std::string expected;
};

// Each case runs with the line off (the bar stays empty) and with it on.
class StatusLineTest : public PageTest,
                       public ::testing::WithParamInterface<std::tuple<StatusCase, bool>> {};

const std::string kSet =
    "SET: 119 of 120 confirmed, not confirmed: " + AddressName(memory_map::kFirstTransmitBlock + 4);

ModuleOptions Faulty(void (*change)(ModuleOptions&)) {
  ModuleOptions options;
  change(options);
  return options;
}

const StatusCase kCases[] = {
    {"Confirmed", [](VirtualModule&, Ui::TForm1& ui) { ui.Button27->click(); },
     "{port} | QX_CMD#C7: ACK"},
    {"NoEcho",
     [](VirtualModule& m, Ui::TForm1& ui) {
       m.SetOptions(Faulty([](ModuleOptions& o) { o.echo = false; }));
       ui.Button27->click();
     },
     "{port} | QX_CMD#C7: no answer"},
    {"WrongCharacter",
     [](VirtualModule& m, Ui::TForm1& ui) {
       m.SetOptions(Faulty([](ModuleOptions& o) { o.wrongCharAt = 3; }));
       ui.Button27->click();
     },
     "{port} | QX_CMD#C7: echo mismatch at character 3"},
    {"FastAck",
     [](VirtualModule& m, Ui::TForm1& ui) {
       m.SetOptions(Faulty([](ModuleOptions& o) { o.fastAck = true; }));
       ui.Button27->click();
     },
     "{port} | QX_CMD#C7: fast ACK"},
    {"TransmitOnly",
     [](VirtualModule& m, Ui::TForm1& ui) {
       m.SetOptions(TransmitOnlyModule());
       ui.ModuleChooserGroup->Click(0);  // "TS"
       ui.Button27->click();
     },
     "{port} | QX_CMD#C7: sent (a transmit-only module does not echo)"},
    {"Unplug", [](VirtualModule& m, Ui::TForm1&) { m.HangUp(); }, "COM1: line lost"},
    {"FailedPort", [](VirtualModule&, Ui::TForm1& ui) { ui.RadioGroup4->Click(1); },
     "COM4: failed: no such file or directory; choose a port with File, Change RS232 Settings "
     "(Ctrl+R)"},
    {"WriteJobWithOneUnconfirmedByte",
     [](VirtualModule& m, Ui::TForm1& ui) {
       m.SetOptions(Faulty([](ModuleOptions& o) {
         o.wrongCharAt = 9;
         o.faultOnly = 5;
       }));
       ui.PageControl1->setCurrentWidget(ui.TabSheet9);
       ui.Button36->click();  // "SET"
     },
     "{port} | {last}: ACK | " + kSet},
};

TEST_P(StatusLineTest, OffShowsNothingOnTellsHowItEnded) {
  const auto& [c, on] = GetParam();
  FastTicks();
  std::string expected = c.expected;
  const std::string port = "COM1 -> " + Device(module_.PortPath()) + ", open, 19200 8N1 NONE";
  if (expected.rfind("{port}", 0) == 0) expected.replace(0, 6, port);

  QLabel* label = StatusLabel(form_);
  ASSERT_NE(label, nullptr);
  ASSERT_FALSE(ShowStatus(form_)->isChecked());
  if (on) {
    ShowStatus(form_)->trigger();
    EXPECT_TRUE(WaitFor([&] { return label->text().toStdString() == port; }))
        << label->text().toStdString();
  }
  c.act(module_, ui_);
  // Let every report arrive, then the box of a failed job, if any.
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const size_t last = expected.find("{last}");
  if (last != std::string::npos) {
    // The job's last command, as the module received it: it has echoed it
    // before the job could end, where storing the byte may still be to come.
    const int address = memory_map::kFirstTransmitBlock + memory_map::kChannelTableBytes - 1;
    const std::string prefix = commands::MemoryWrite(address, "");
    const std::string received = module_.Received();
    const size_t at = received.rfind(prefix);
    ASSERT_NE(at, std::string::npos) << received;
    expected.replace(last, 6, received.substr(at, prefix.size() + 2));
  }
  if (!on) {
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(form_.statusBar()->currentMessage().isEmpty());
    return;
  }
  EXPECT_TRUE(WaitFor([&] { return label->text().toStdString() == expected; }))
      << label->text().toStdString() << "\nexpected: " << expected;
  EXPECT_TRUE(label->isVisibleTo(&form_));
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusLineTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "On" : "Off");
                         });

class ShowStatusChoiceTest : public WindowWithModule {};

TEST_F(ShowStatusChoiceTest, IsKeptForTheNextStartAndAStoreThatFailsSaysSoOnce) {
  ShowStatus(form_)->trigger();
  {
    QMainWindow next;  // a window that starts now
    StatusDisplay status(next);
    EXPECT_TRUE(status.ShowStatus1->isChecked());
    EXPECT_TRUE(status.StatusText->isVisibleTo(&next));
    EXPECT_EQ(status.StatusText->text(),
              "no port; choose one with File, Change RS232 Settings (Ctrl+R)");
  }
  // The settings file cannot be written (a folder stands in its place): the
  // choice holds for this run and one box says why.
  const std::string file = PortSettingsStore::FilePath();
  ASSERT_EQ(std::rename(file.c_str(), (file + ".aside").c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  const size_t boxes = setup_.env.boxes.Shown().size();
  ShowStatus(form_)->trigger();
  ::rmdir(file.c_str());
  std::rename((file + ".aside").c_str(), file.c_str());
  EXPECT_FALSE(ShowStatus(form_)->isChecked());
  EXPECT_TRUE(StatusLabel(form_)->isHidden());
  ASSERT_EQ(setup_.env.boxes.Shown().size(), boxes + 1);
  EXPECT_NE(setup_.env.boxes.Shown().back().text.find("will not be kept"), std::string::npos);
  std::ifstream stored(file);  // the port's settings are untouched
  const std::string text((std::istreambuf_iterator<char>(stored)),
                         std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Com=COM1"), std::string::npos) << text;
}

// At the window's width a long line is cut with "…", never mid-text without
// a sign, and the whole line is its tooltip.
TEST_F(ShowStatusChoiceTest, ALineTooLongForTheWindowIsCutVisiblyAndWholeInItsTooltip) {
  ShowStatus(form_)->trigger();
  form_.show();
  ElidingLabel* label = Status(form_).StatusText;
  ASSERT_TRUE(WaitFor([&] { return label->width() > 0; }));
  const QString port = label->text();
  EXPECT_EQ(label->toolTip(), port);
  Status(form_).Update([](StatusLine& line) {
    line.SetRecording(std::string(400, 'r') + ".csv");  // the record's path comes last
  });
  const QString whole = label->text();
  EXPECT_TRUE(whole.startsWith(port)) << whole.toStdString();  // port first, record last
  EXPECT_EQ(label->toolTip(), whole);
  const QString shown = label->ShownText();
  ASSERT_NE(shown, whole);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
  EXPECT_LE(label->width(), form_.width());
}

}  // namespace
