// The program's own tools beside the window's pages: the traffic record,
// the activity log's menu and the link test's statistics.
#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QTimer>

#include "common/message_boxes.h"
#include "main/file_choice.h"
#include "main/link_stats_window.h"
#include "main/log_menu.h"
#include "main/status_display.h"
#include "main/tform1.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

namespace {
constexpr char kRecordTitle[] = "Record Traffic";  // the item's boxes are titled by it
}  // namespace

void TForm1::SetUpTools() {
  // File, "Record Traffic...", before the separator above "Exit".
  RecordTraffic1 = new QAction(QStringLiteral("Record &Traffic..."), this);
  RecordTraffic1->setObjectName(QStringLiteral("RecordTraffic1"));
  RecordTraffic1->setCheckable(true);
  QAction* before = ui->Exit1;
  for (QAction* action : ui->File1->actions()) {
    if (action->objectName() == QLatin1String("N1")) before = action;
  }
  ui->File1->insertAction(before, RecordTraffic1);
  connect(RecordTraffic1, &QAction::triggered, this,
          [this] { Guarded([this] { RecordTraffic1Click(); }); });
  // Owned by the item it serves: the window's own timers are its eight.
  recordFlush_ = new QTimer(RecordTraffic1);
  recordFlush_->setInterval(1000);
  connect(recordFlush_, &QTimer::timeout, this, [this] { record_.Flush(); });
  record_.OnStopped = [this](const std::string& why) {
    status_->PostWork([this, why] { RecordingStopped(why); });
  };

  logMenu_ = new LogMenu(*ui->Memo2, *this);
  // What assistive technology calls the two logs.
  ui->Memo2->setAccessibleName(QStringLiteral("Activity log"));
  ui->RichEdit1->setAccessibleName(QStringLiteral("Received text"));
  status_->View1->addAction(logMenu_->TimeStamps1);

  LinkTestStatistics1 = status_->View1->addAction(QStringLiteral("&Link Test Statistics..."));
  LinkTestStatistics1->setObjectName(QStringLiteral("LinkTestStatistics1"));
  connect(LinkTestStatistics1, &QAction::triggered, this,
          [this] { Guarded([this] { LinkTestStatistics1Click(); }); });
}

void TForm1::RecordTraffic1Click() {
  if (!RecordTraffic1->isChecked()) {
    record_.Stop();
    recordFlush_->stop();
    status_->Update([](StatusLine& line) { line.SetRecording(""); });
    return;
  }
  RecordTraffic1->setChecked(false);  // until a file records
  const std::string path =
      ChooseFileToWrite(this, QStringLiteral("Record Traffic"),
                        QStringLiteral("CSV files (*.csv);;All files (*)"), "csv");
  if (!path.empty()) StartRecording(path);
}

bool TForm1::StartRecording(const std::string& path) {
  const std::string why = record_.Start(path);
  if (!why.empty()) {
    Boxes().Show(kRecordTitle, "The traffic cannot be recorded: " + why + ".", BoxIcon::Warning,
                 BoxButtons::Ok);
    return false;
  }
  RecordTraffic1->setChecked(true);
  recordFlush_->start();
  status_->Update([path](StatusLine& line) { line.SetRecording(path); });
  return true;
}

void TForm1::RecordingStopped(const std::string& why) {
  if (record_.Recording()) return;  // a new record has started since
  RecordTraffic1->setChecked(false);
  recordFlush_->stop();
  status_->Update([](StatusLine& line) { line.SetRecording(""); });
  Boxes().Show(kRecordTitle,
               "Recording the traffic stopped: " + why + ".\nWhat was recorded before is kept.",
               BoxIcon::Warning, BoxButtons::Ok);
}

LinkStatsWindow& TForm1::LinkStatsView() {
  // Built when first asked for: a chart costs time and memory even hidden.
  if (!linkStatsWindow_) {
    linkStatsWindow_ = new LinkStatsWindow(
        linkStats_, [this] { linkStats_.Reset(); }, this);
  }
  return *linkStatsWindow_;
}

void TForm1::LinkTestStatistics1Click() {
  LinkStatsView();
  linkStatsWindow_->show();
  linkStatsWindow_->raise();
  linkStatsWindow_->activateWindow();
}

void TForm1::NoteLinkTestText(const std::string& text) {
  if (!Comms || Comms->State() != SerialComms::PortState::Open || Comms->LineLost()) return;
  // Counted before it is written, so that a quick return finds it.
  linkStats_.Sent(text, LinkStats::Clock::now());
  mainWatch_->WatchReceived(true);
  if (linkStatsWindow_) linkStatsWindow_->Changed();
}

void TForm1::LinkTestReceived(const std::string& bytes, std::chrono::steady_clock::time_point at) {
  linkStats_.Received(bytes, at);
  if (linkStats_.WaitingCount() == 0) mainWatch_->WatchReceived(false);
  if (linkStatsWindow_) linkStatsWindow_->Changed();
}
