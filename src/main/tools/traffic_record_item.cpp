// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/traffic_record_item.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include "common/message_boxes.h"
#include "main/file_choice.h"
#include "main/status_display.h"

namespace {
constexpr char kRecordTitle[] = "Record Traffic";  // the item's boxes are titled by it
}  // namespace

TrafficRecordItem::TrafficRecordItem(const ToolContext& context, StatusDisplay& status)
    : context_(context), status_(status) {
  item_ = new QAction(QStringLiteral("Record &Traffic..."), &context_.window);
  item_->setObjectName(QStringLiteral("RecordTraffic1"));
  item_->setCheckable(true);
  // Goes before the action named "N1" when there is one, or before "Exit" when there is none. If
  // several match, the last one wins.
  QAction* before = &context_.exitItem;
  for (QAction* action : context_.fileMenu.actions()) {
    if (action->objectName() == QLatin1String("N1")) before = action;
  }
  context_.fileMenu.insertAction(before, item_);
  QObject::connect(item_, &QAction::triggered, item_,
                   [this] { Guarded([this] { ItemClicked(); }); });
  // Parented to the item, so it is deleted with it. It fires each 1000 ms, and each timeout
  // flushes the record.
  flushTimer_ = new QTimer(item_);
  flushTimer_->setInterval(1000);
  QObject::connect(flushTimer_, &QTimer::timeout, item_, [this] { record_.Flush(); });
  // The stop is passed to status_.PostWork and not handled inside the record's own callback.
  record_.OnStopped = [this](const std::string& why) {
    status_.PostWork([this, why] { StoppedByItself(why); });
  };
}

void TrafficRecordItem::ItemClicked() {
  if (!item_->isChecked()) {
    record_.Stop();
    flushTimer_->stop();
    status_.Update([](StatusLine& line) { line.SetRecording(""); });
    return;
  }
  // Qt has already checked the item on the click. It is unchecked until Start succeeds, so a
  // cancelled file choice or a failed start leaves it unchecked.
  item_->setChecked(false);  // until a file records
  const std::string path =
      ChooseFileToWrite(&context_.window, QStringLiteral("Record Traffic"),
                        QStringLiteral("CSV files (*.csv);;All files (*)"), "csv");
  if (!path.empty()) Start(path);
}

bool TrafficRecordItem::Start(const std::string& path) {
  const std::string why = record_.Start(path);
  if (!why.empty()) {
    Boxes().Show(kRecordTitle, "The traffic cannot be recorded: " + why + ".", BoxIcon::Warning,
                 BoxButtons::Ok);
    return false;
  }
  // Checked here and not in ItemClicked, so a start from --record also shows the check.
  item_->setChecked(true);
  flushTimer_->start();
  status_.Update([path](StatusLine& line) { line.SetRecording(path); });
  return true;
}

void TrafficRecordItem::StoppedByItself(const std::string& why) {
  // A stop posted before a new record began would otherwise uncheck the item and stop the flushing
  // of the new record.
  if (record_.Recording()) return;  // a new record has started since
  item_->setChecked(false);
  flushTimer_->stop();
  status_.Update([](StatusLine& line) { line.SetRecording(""); });
  Boxes().Show(kRecordTitle,
               "Recording the traffic stopped: " + why + ".\nWhat was recorded before is kept.",
               BoxIcon::Warning, BoxButtons::Ok);
}
