// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file damaged in every way: the program always starts and
// reaches a usable window (the settings dialog may be shown first).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <fstream>
#include <functional>
#include <random>

#include "common/message_boxes.h"
#include "main/tform1.h"
#include "serial/serial_comms.h"
#include "serial/settings_store.h"
#include "ui_tform1.h"
#include "virtual_module.h"
#include "window_environment.h"

namespace {

std::string Ini(const std::string& com, const std::string& baud, const std::string& bits,
                const std::string& stop, const std::string& flow, const std::string& done) {
  return "[RS232_1]\nCom=" + com + "\nBaud=" + baud + "\nBits=" + bits + "\nStop=" + stop +
         "\nFlow=" + flow + "\nDone=" + done + "\n";
}

TEST(CorruptSettings, TheProgramAlwaysStartsAndStaysUsable) {
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string good[] = {"COM1", "19200", "8", "1", "NONE", "1"};
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"random bytes", noise},
      {"only the group", "[RS232_1]\n"},
      {"missing keys", "[RS232_1]\nCom=COM1\n"},
      {"wrong types", Ini("COM1", "fast", "eight", "one", "maybe", "yes")},
      {"negative and huge numbers", Ini("COM1", "-1", "99999999999", "-7", "NONE", "-2147483649")},
      {"huge strings", Ini(std::string(100000, 'C'), std::string(100000, '9'), "8", "1",
                           std::string(100000, 'N'), "1")},
      {"a path that is no terminal", Ini("/etc/hostname", "19200", "8", "1", "NONE", "1")},
      {"control bytes and printf directives",
       Ini("%s%n%x\x01\x7f", "%d", "\x1b[2J", "1", "%n", "1")},
      {"invalid UTF-8", Ini("COM\xff\xfe", "192\xc3", "8", "1", "NO\x80NE", "1")},
  };
  // Each value alone replaced by noise.
  for (int k = 0; k < 6; ++k) {
    std::string values[6];
    for (int i = 0; i < 6; ++i) values[i] = i == k ? noise.substr(64 * k, 64) : good[i];
    cases.push_back({"noise in value " + std::to_string(k),
                     Ini(values[0], values[1], values[2], values[3], values[4], values[5])});
  }
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    WindowEnvironment env;
    const std::string path = PortSettingsStore::FilePath();
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    std::ofstream(path, std::ios::binary) << content;
    TForm1 form;  // a dialog, if any, is left with its close box
    ASSERT_NE(form.Comms, nullptr);
    EXPECT_EQ(form.windowTitle(), TForm1::kCaption);
    // Usable: the settings dialog opens from the menu, a command goes nowhere harmlessly.
    const int shown = env.dialogs.shown;
    form.ChangeRS232Settings1Click();
    EXPECT_EQ(env.dialogs.shown, shown + 1);
    form.SendCommand("QX_CMD#C7");
    EXPECT_EQ(env.dialogs.leftOpen, 0);
  }
}

}  // namespace

namespace {

// Settings that cannot be saved are said so by OK, once, with the reason;
// the choice still holds for this run.
TEST(UnsavableSettings, OkSaysWhyTheChoiceCouldNotBeKept) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> damage;
    std::string reason;  // the end of the path named, and what is wrong with it
  };
  const Case cases[] = {
      {"a folder in the file's place",
       [](const std::string& file) { QDir().mkpath(QString::fromStdString(file)); },
       "DAXO/Eval.conf is a folder"},
      {"a file in the folder's place",
       [](const std::string& file) {
         const std::string folder =
             QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
         std::ofstream(folder) << "not a folder";
       },
       "DAXO is no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowEnvironment env;
    VirtualModule module;
    env.Register("COM1", module.PortPath());
    c.damage(PortSettingsStore::FilePath());
    env.dialogs.Then([](QDialog& d) { d.findChild<QPushButton*>("Button1")->click(); });
    TForm1 form;  // nothing stored: the first-run dialog, left with OK
    EXPECT_EQ(form.Comms->State(), SerialComms::PortState::Open);
    const auto shown = env.boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kApplicationTitle);
    EXPECT_NE(shown[0].text.find("The port settings could not be saved: "), std::string::npos);
    EXPECT_NE(shown[0].text.find(c.reason), std::string::npos) << shown[0].text;
  }
}

// A "Done" that is no number is reported at start and the dialog shown; its
// OK mends it, so the next start opens the port without either.
TEST(UnsavableSettings, DamagedDoneIsMendedByTheOkThatFollows) {
  WindowEnvironment env;
  VirtualModule module;
  env.Register("COM1", module.PortPath());
  env.Store("COM1", "19200", "8", "1", "NONE", "yes");
  env.dialogs.Then([](QDialog& d) { d.findChild<QPushButton*>("Button1")->click(); });
  { TForm1 form; }
  EXPECT_EQ(env.dialogs.shown, 1);
  EXPECT_EQ(env.boxes.Shown().size(), 1u);  // "'yes' is not a valid integer value"
  EXPECT_EQ(env.Stored("Done"), "1");
  TForm1 again;
  EXPECT_EQ(env.dialogs.shown, 1);
  EXPECT_EQ(env.boxes.Shown().size(), 1u);
  EXPECT_EQ(again.Comms->State(), SerialComms::PortState::Open);
}

}  // namespace
