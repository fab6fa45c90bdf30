// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the README's screenshots of the visible pages, offscreen, against
// the virtual module: "Simple Settings" after a few commands, its log with
// time stamps and with received bytes as hex, "Advanced
// Settings", "Communication Mode" in echo mode with text from the air, the
// status line after a write job, the link test's statistics against a
// lossy far station, Find Module, a module profile being applied and its
// result, the channel plan, the settings dialog describing a port, and a
// start whose stored port is gone: the dialog and then the window.
//
// Usage: daxo-screenshots FOLDER
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app/eval_application.h"
#include "common/message_boxes.h"
#include "main/eliding_label.h"
#include "main/log_menu.h"
#include "main/status_display.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "main/tools/channel_plan_item.h"
#include "main/tools/channel_plan_window.h"
#include "main/tools/find_module_dialog.h"
#include "main/tools/hex_view_item.h"
#include "main/tools/link_stats_window.h"
#include "main/tools/link_test_tool.h"
#include "main/tools/port_tools.h"
#include "main/tools/profile_items.h"
#include "main/tools/programmer_run.h"
#include "main/tools/window_tools.h"
#include "profile/module_profile.h"
#include "serial/modal_dialogs.h"
#include "serial/serial_comms.h"
#include "serial/settings_store.h"
#include "serial/trs232_form.h"
#include "stored_port.h"
#include "ui_tform1.h"
#include "ui_trs232_form.h"
#include "virtual_module.h"

namespace {

bool Wait(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

// Saves a picture of `widget` (the window, or a dialog) as FOLDER/NAME.
bool Save(QWidget& widget, const std::string& folder, const char* name) {
  QTest::qWait(50);  // let the last repaint land
  const std::string path = folder + "/" + name;
  if (!widget.grab().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "daxo-screenshots: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

// Shows each dialog, lets `script` act on it and take its picture, and
// closes it.
class PictureDialogs final : public ModalDialogs {
 public:
  std::function<void(QDialog&)> script;
  int Exec(QDialog& dialog) override {
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (script) script(dialog);  // may accept it
    dialog.hide();
    return dialog.result();
  }
};

// Takes the picture of the next message box instead of waiting for a click.
class PictureBoxes final : public MessageBoxes {
 public:
  PictureBoxes(const std::string& folder, const char* name, bool* ok)
      : folder_(folder), name_(name), ok_(ok) {}
  BoxResult Show(const std::string& caption, const std::string& text, BoxIcon icon,
                 BoxButtons /*buttons*/) override {
    QMessageBox box(icon == BoxIcon::Information ? QMessageBox::Information : QMessageBox::Warning,
                    QString::fromStdString(caption), QString::fromStdString(text));
    box.show();
    *ok_ = Save(box, folder_, name_) && *ok_;
    return BoxResult::Ok;
  }

 private:
  std::string folder_;
  const char* name_;
  bool* ok_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: daxo-screenshots FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EvalApplication app(argc, argv);
  VirtualModule module;
  // Stored as an earlier run leaves it: by its name, which the ports folder
  // below links to the module's pseudo-terminal (as daxo-module-sim does).
  const StoredPort stored("COM1");
  // Two more modules for "Find Module": one at 9600 baud and one that never
  // answers. COM4 names a device that is not there.
  ModuleOptions at9600;
  at9600.rateStrict = 9600;
  VirtualModule second(at9600);
  ModuleOptions silentOptions;
  silentOptions.echo = false;
  VirtualModule silent(silentOptions);
  const std::string ports = stored.Folder() + "/ports";
  const std::string byId = stored.Folder() + "/by-id";  // no USB adapters here
  ::mkdir(ports.c_str(), 0755);
  ::mkdir(byId.c_str(), 0755);
  ::symlink(module.PortPath().c_str(), (ports + "/COM1").c_str());
  ::symlink(second.PortPath().c_str(), (ports + "/COM2").c_str());
  ::symlink(silent.PortPath().c_str(), (ports + "/COM3").c_str());
  ::symlink((stored.Folder() + "/gone").c_str(), (ports + "/COM4").c_str());
  ::setenv("DAXO_PORT_DIR", ports.c_str(), 1);
  ::setenv("DAXO_BY_ID_DIR", byId.c_str(), 1);
  ::setenv("DAXO_NO_DEFAULT_PORTS", "1", 1);
  TForm1 form;
  form.show();
  Ui::TForm1& ui = *form.ui;
  auto idle = [&] { return !form.Transaction.Busy() && !form.Timer5->isActive(); };

  // A few commands exchanged with the module.
  ui.Button27->click();  // channel 7
  Wait([&] { return module.Commands().size() == 1 && idle(); });
  ui.Button30->click();  // power level 9
  Wait([&] { return module.Commands().size() == 2 && idle(); });
  ui.Button3->click();  // the typed command, "QX_CMD#T3": the version text comes back
  Wait([&] { return ui.Memo2->Text().find("virtual module") != std::string::npos && idle(); });
  bool ok = Save(form, folder, "simple-settings.png");
  form.Tools().logMenu->TimeStamps1->trigger();  // View, "Time Stamps"
  ok = Save(*ui.Memo2, folder, "time-stamps.png") && ok;
  form.Tools().logMenu->TimeStamps1->trigger();
  form.Tools().hexView->Item()->trigger();  // View, "Show Received Bytes As Hex"
  ok = Save(*ui.Memo2, folder, "hex-view.png") && ok;
  form.Tools().hexView->Item()->trigger();

  ui.PageControl2->setCurrentWidget(ui.TabSheet6);
  ok = Save(form, folder, "advanced-settings.png") && ok;

  ui.PageControl1->setCurrentWidget(ui.TabSheet2);
  ui.CheckBox4->setChecked(true);  // echo mode
  module.Inject("Hello from module 7\r\n");
  Wait([&] { return ui.Label69->text() != "0" && !form.Timer5->isActive(); });
  ok = Save(form, folder, "communication-mode.png") && ok;

  // The status line (View, "Show Status") after the frequency reset's write job.
  ui.CheckBox4->setChecked(false);
  ui.PageControl1->setCurrentWidget(ui.Settings);
  ui.PageControl2->setCurrentWidget(ui.TabSheet6);
  form.Tools().status->ShowStatus1->trigger();
  form.Timer3->setInterval(5);  // the job's bytes do not depend on its rhythm
  ui.Button36->click();         // "SET"
  ok = QTest::qWaitFor([&] { return !form.Timer3->isActive() && idle(); }, 20000) && ok;
  ok = Save(form, folder, "status-line.png") && ok;
  form.Tools().status->ShowStatus1->trigger();

  // The link test against a far station that loses a fifth of the texts
  // and answers after 50 ms.
  ModuleOptions far = module.Options();
  far.loopback = true;
  far.lossPercent = 20;
  far.delayMs = 50;
  module.SetOptions(far);
  ui.PageControl1->setCurrentWidget(ui.TabSheet2);
  const int texts = 200;
  for (int i = 1; i <= texts; ++i) {
    ui.BitBtn6->click();  // "Send Text"
    module.WaitForRadio(i);
    const int returned = module.Radio().returned;
    Wait([&] { return form.Tools().linkTest->Account().ReturnedCount() == returned; });
  }
  form.Tools().linkTest->Item()->trigger();
  LinkStatsWindow& stats = form.Tools().linkTest->Window();
  stats.Refresh();
  ok = Save(stats, folder, "link-test-statistics.png") && ok;
  std::printf("  %d texts, %.1f %% lost, median round trip %.1f ms\n",
              form.Tools().linkTest->Account().SentCount(),
              form.Tools().linkTest->Account().LostPercent(),
              form.Tools().linkTest->Account().MedianRoundTripMs());

  // Find Module's result.
  PictureDialogs pictures;
  InstallModalDialogs(&pictures);
  pictures.script = [&](QDialog& dialog) {
    auto& find = static_cast<FindModuleDialog&>(dialog);
    ok = QTest::qWaitFor([&] { return find.Finished(); }, 30000) && ok;
    ok = Save(dialog, folder, "find-module.png") && ok;
  };
  form.Tools().ports->FindModuleItem()->trigger();

  // A module profile applied: the table "SET" wrote and two commands; its
  // progress part-way through the writes, and its result.
  module.SetOptions(ModuleOptions{});
  ModuleProfile profile;
  profile.commands = {"QX_CMD#C3", "QX_CMD#P5"};
  for (int a = 0x58; a < 0x58 + 120; ++a) profile.memory[a] = module.Memory(a);
  const std::string profilePath = stored.Folder() + "/golden.json";
  std::ofstream(profilePath) << ProfileText(profile);
  pictures.script = [&](QDialog& dialog) {
    static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(profilePath));
    dialog.setResult(QDialog::Accepted);
  };
  const size_t commandsBefore = module.Commands().size();
  QTimer progressShot;
  QObject::connect(&progressShot, &QTimer::timeout, [&] {
    if (module.Commands().size() < commandsBefore + 2 + 70) return;
    progressShot.stop();
    if (auto* progress = form.findChild<QDialog*>(QStringLiteral("ProfileProgress")))
      ok = Save(*progress, folder, "profile-progress.png") && ok;
  });
  progressShot.start(5);
  PictureBoxes result(folder, "profile-result.png", &ok);
  MessageBoxes* before = InstallMessageBoxes(&result);
  form.Tools().profiles->ApplyItem()->trigger();
  ok = QTest::qWaitFor([&] { return !form.Tools().programmer->Running(); }, 60000) && ok;
  InstallMessageBoxes(before);
  InstallModalDialogs(nullptr);

  // The channel plan of the module, which now holds the table "SET" wrote.
  form.Tools().channelPlan->Item()->trigger();
  ChannelPlanWindow& plan = form.Tools().channelPlan->Window();
  plan.ReadButton->click();
  ok = QTest::qWaitFor([&] { return !form.Tools().programmer->Running(); }, 60000) && ok;
  plan.OscillatorsBox->setChecked(true);
  ok = Save(plan, folder, "channel-plan.png") && ok;
  plan.close();

  // The settings dialog describing COM2, the second module's port.
  InstallModalDialogs(&pictures);
  pictures.script = [&](QDialog& dialog) {
    auto& rs232 = static_cast<TRS232Form&>(dialog);
    rs232.ui->ComboBox1->setCurrentText(QStringLiteral("COM2"));
    ok = Save(dialog, folder, "port-description.png") && ok;
  };
  form.ChangeRS232Settings1Click();
  form.close();

  // The next start finds the stored port gone (COM4, where nothing is): the
  // dialog says why and what to do, and so do the window's log and status
  // line once the dialog is left without a port.
  {
    QSettings store(QString::fromStdString(PortSettingsStore::FilePath()), QSettings::IniFormat);
    store.setValue("RS232_1/Com", "COM4");
    store.setValue("View/ShowStatus", "1");
  }
  pictures.script = [&](QDialog& dialog) { ok = Save(dialog, folder, "port-failed.png") && ok; };
  {
    TForm1 again;
    again.show();
    ok = again.Comms->IsFailed() && ok;
    ok = Wait([&] { return again.Tools().status->StatusText->text().startsWith("COM4"); }) && ok;
    ok = Save(again, folder, "no-port.png") && ok;
  }
  InstallModalDialogs(nullptr);
  return ok ? 0 : 1;
}
