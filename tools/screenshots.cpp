// Makes the README's screenshots of the visible pages, offscreen, against
// the virtual module: "Simple Settings" after a few commands, "Advanced
// Settings", "Communication Mode" in echo mode with text from the air, the
// status line after a write job, and the link test's statistics against a
// lossy far station.
//
// Usage: daxo-screenshots FOLDER
#include <QAction>
#include <QCheckBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "app/eval_application.h"
#include "common/message_boxes.h"
#include "main/link_stats_window.h"
#include "main/status_display.h"
#include "main/text_memo.h"
#include "main/tform1.h"
#include "stored_port.h"
#include "ui_tform1.h"
#include "virtual_module.h"

namespace {

bool Wait(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

bool Save(TForm1& form, const std::string& folder, const char* name) {
  QTest::qWait(50);  // let the last repaint land
  const std::string path = folder + "/" + name;
  if (!form.grab().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "daxo-screenshots: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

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
  const StoredPort stored(module.PortPath());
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
  form.Status().ShowStatus1->trigger();
  form.Timer3->setInterval(5);  // the job's bytes do not depend on its rhythm
  ui.Button36->click();         // "SET"
  QTest::qWaitFor([&] { return !form.Timer3->isActive() && idle(); }, 20000);
  ok = Save(form, folder, "status-line.png") && ok;
  form.Status().ShowStatus1->trigger();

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
    Wait([&] { return form.LinkTest().ReturnedCount() == returned; });
  }
  form.LinkTestStatistics1->trigger();
  LinkStatsWindow& stats = form.LinkStatsView();
  stats.Refresh();
  QTest::qWait(50);
  const std::string statsPath = folder + "/link-test-statistics.png";
  if (stats.grab().save(QString::fromStdString(statsPath))) {
    std::printf("%s: %d texts, %.1f %% lost, median round trip %.1f ms\n", statsPath.c_str(),
                form.LinkTest().SentCount(), form.LinkTest().LostPercent(),
                form.LinkTest().MedianRoundTripMs());
  } else {
    ok = false;
  }
  return ok ? 0 : 1;
}
