// SPDX-License-Identifier: GPL-3.0-or-later
// Module profiles from the window (File, "Save Module Profile..." and "Apply
// Module Profile..."): a round trip through a file, the same bytes on the
// wire as the command line, and what the user is told when it goes wrong.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "cli_run.h"
#include "file_text.h"
#include "memory/memory_map.h"
#include "page_test.h"
#include "profile/module_profile.h"
#include "special_files.h"
#include "temp_dir.h"

namespace {

class ModuleProfilesTest : public PageTest {
 protected:
  explicit ModuleProfilesTest(const ModuleOptions& options = {}) : PageTest(options) {
    FastTicks();
  }

  void ChooseFile(const std::string& path) {
    setup_.env.dialogs.Then([path](QDialog& dialog) {
      static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
      dialog.done(QDialog::Accepted);
    });
  }
  void Apply(const std::string& path) {
    ChooseFile(path);
    ApplyModuleProfile1(form_)->trigger();
    ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));  // applied
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = files_.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<ShownBox> Boxes() const { return setup_.env.boxes.Shown(); }

  TempDir files_;
};

TEST_F(ModuleProfilesTest, SavedProfileAppliedBackRestoresEveryByte) {
  for (int a = 0; a < 256; ++a) module_.SetMemory(a, static_cast<uint8_t>(a ^ 0x3C));
  const std::string path = files_.Path() + "/module.json";
  const size_t before = module_.Commands().size();
  ChooseFile(path);
  SaveModuleProfile1(form_)->trigger();
  ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));  // saved
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().text, "256 bytes saved to " + path + ".");
  EXPECT_EQ(Boxes().back().caption, "Save Module Profile");  // titled by what it reports
  std::string reads;
  for (int a = 0; a < 256; ++a) reads += commands::MemoryRead(a) + "ACK";
  ASSERT_TRUE(module_.WaitForCommands(before + 256));  // the last "ACK" may still be on the line
  EXPECT_EQ(module_.Received(), reads);                // each address once, in order
  ModuleProfile saved;
  FileError error;
  ASSERT_TRUE(ParseProfile(FileText(path), &saved, &error)) << error.Text();
  ASSERT_EQ(saved.memory.size(), 256u);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(saved.memory[a], a ^ 0x3C) << a;

  for (int a = 0; a < 256; ++a) module_.SetMemory(a, 0xFF);
  Apply(path);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes().back().text, "256 of 256 bytes confirmed\n256 of 256 bytes verified");
  EXPECT_EQ(Boxes().back().icon, BoxIcon::Information);
  EXPECT_EQ(Boxes().back().caption, "Apply Module Profile");
  for (int a = 0; a < 256; ++a) ASSERT_EQ(module_.Memory(a), a ^ 0x3C) << a;
}

// The window and the command line send the same bytes for the same
// operation: a profile applied, and the frequency reset ("SET", lower set).
TEST_F(ModuleProfilesTest, WindowAndCommandLineSendTheSameBytes) {
  VirtualModule other;
  TempDir ports;
  ::symlink(other.PortPath().c_str(), (ports.Path() + "/COM7").c_str());
  const std::string profile =
      Write("p.json", R"({"format": "daxo-module-profile", "version": 1, "moduleType": "TRS",
        "commands": ["QX_CMD#C3", "QX_CMD#I8"], "memory": {"0x1D": "12", "0x1E": "34", "0x51": "82"}})");
  ui_.ModuleChooserGroup->setItemIndex(2);
  module_.ClearRecords();
  const size_t before = module_.Commands().size();
  constexpr size_t kProfileCommands = 2 + 3 + 3;  // commands, writes, reads back
  Apply(profile);
  EXPECT_EQ(Boxes().back().text, "3 of 3 bytes confirmed\n3 of 3 bytes verified");
  CliRun run = Cli(ports.Path(), "apply --port COM7 --pace-ms 5 " + profile);
  EXPECT_EQ(run.status, 0) << run.output;
  // Each module has taken the last "ACK" before the records are compared.
  ASSERT_TRUE(module_.WaitForCommands(before + kProfileCommands));
  ASSERT_TRUE(other.WaitForCommands(kProfileCommands));
  EXPECT_EQ(other.Received(), module_.Received());
  EXPECT_EQ(module_.Received().rfind("QX_CMD#C3ACKQX_CMD#I8ACKQX_CMD#L41D12ACK", 0), 0u)
      << module_.Received();

  module_.ClearRecords();
  other.ClearRecords();
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet9);
  ui_.RadioGroup1->setItemIndex(0);  // "Default (Lower Frequency)"
  ui_.Button36->click();             // "SET"
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  ASSERT_TRUE(module_.WaitForCommands(before + kProfileCommands + 120));
  run = Cli(ports.Path(), "frequency-reset --port COM7 --set lower --pace-ms 5");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "120 of 120 bytes confirmed\n");
  ASSERT_TRUE(other.WaitForCommands(kProfileCommands + 120));
  EXPECT_EQ(other.Received(), module_.Received());
  EXPECT_EQ(other.Received().size(), 120u * std::string("QX_CMD#L458xxACK").size());
}

TEST_F(ModuleProfilesTest, BadFilesAndModulesThatCannotAnswerSendNothing) {
  const std::string bad = Write("bad.json",
                                "{\n  \"format\": \"daxo-module-profile\",\n"
                                "  \"version\": 1,\n  \"moduleType\": \"TRS\",\n"
                                "  \"memory\": {\"0x1D\": \"1\"}\n}\n");
  const std::string ts =
      Write("ts.json", R"({"format": "daxo-module-profile", "version": 1, "moduleType": "TS"})");
  const std::string fifo = files_.Path() + "/fifo.json";  // would hold the window for ever
  ASSERT_TRUE(MakeFifo(fifo));
  const struct {
    std::string path;
    std::string said;
  } cases[] = {
      {bad,
       bad + ": line 5: the byte at \"0x1D\" is not two hexadecimal digits\nNothing was sent."},
      {files_.Path() + "/missing.json",
       files_.Path() + "/missing.json: No such file or directory\nNothing was sent."},
      {fifo, fifo + ": a FIFO (named pipe), not a regular file\nNothing was sent."},
      {"/dev/zero", "/dev/zero: a character device, not a regular file\nNothing was sent."},
      {ts,
       "A transmit-only module cannot be read back, so a profile cannot be saved from it or "
       "applied to it with verification."},
  };
  for (const auto& c : cases) {
    const size_t before = Boxes().size();
    Apply(c.path);
    ASSERT_EQ(Boxes().size(), before + 1) << c.path;
    EXPECT_EQ(Boxes().back().text, c.said);
    EXPECT_EQ(Boxes().back().icon, BoxIcon::Warning);
  }
  // Saving from a module chosen as transmit-only is refused before any file is asked for.
  ui_.ModuleChooserGroup->setItemIndex(0);
  SaveModuleProfile1(form_)->trigger();
  ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));  // saved
  EXPECT_EQ(Boxes().back().text, cases[4].said);
  EXPECT_EQ(module_.Received(), "");
  EXPECT_EQ(IdentityOf(fifo).type, S_IFIFO);
}

// Cancel in the progress window: what was written stays, the rest is named.
TEST_F(ModuleProfilesTest, CancelStopsAndSaysWhatWasNotSent) {
  std::string memory;
  for (int a = 0; a < 64; ++a)
    memory += (a ? ", " : "") + std::string("\"0x") + Hex2(a) + "\": \"77\"";
  const std::string profile = Write("p.json", R"({"format": "daxo-module-profile", "version": 1,
      "moduleType": "TRS", "memory": {)" + memory +
                                                  "}}");
  QTimer watch;  // cancels once the module has taken ten bytes
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (module_.Commands().size() < 10) return;
    watch.stop();
    auto* progress = form_.findChild<QProgressDialog*>(QStringLiteral("ProfileProgress"));
    // The title bar has room for the whole title.
    EXPECT_EQ(progress->windowTitle(), "Apply Module Profile");
    EXPECT_GT(progress->minimumWidth(),
              QFontMetrics(progress->font()).horizontalAdvance(progress->windowTitle()) + 100);
    progress->findChild<QPushButton*>()->click();  // "Cancel", as the user clicks it
  });
  watch.start(1);
  Apply(profile);
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string said = Boxes().back().text;
  EXPECT_NE(said.find("stopped: cancelled; "), std::string::npos) << said;
  EXPECT_NE(said.find(" bytes not sent, from 0x"), std::string::npos) << said;
  EXPECT_EQ(said.find("verified"), std::string::npos) << said;  // nothing read back after a cancel
  EXPECT_EQ(Boxes().back().icon, BoxIcon::Warning);
  EXPECT_EQ(module_.Memory(0), 0x77);
  EXPECT_NE(module_.Memory(63), 0x77);
  EXPECT_FALSE(TransactionBusy(form_));
}

ModuleOptions WrongEchoAtSecondCommand() {
  ModuleOptions options;
  options.wrongCharAt = 12;
  options.faultOnly = 2;
  return options;
}

class ProfileFaultTest : public ModuleProfilesTest {
 protected:
  ProfileFaultTest() : ModuleProfilesTest(WrongEchoAtSecondCommand()) {}
};

// One result box names the address; the write job's own box stays away.
TEST_F(ProfileFaultTest, WrongEchoAtOneAddressIsNamedInOneBox) {
  module_.SetMemory(0x1E, 0xFF);
  const std::string profile = Write("p.json", R"({"format": "daxo-module-profile", "version": 1,
      "moduleType": "RS", "memory": {"0x1D": "12", "0x1E": "34"}})");
  Apply(profile);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes().back().text,
            "0x1E: not confirmed (echo mismatch)\n1 of 2 bytes confirmed\n"
            "1 of 2 bytes verified\ndiffer at: 0x1E (wrote 34, read FF)");
  EXPECT_EQ(Boxes().back().icon, BoxIcon::Warning);
}

}  // namespace
