// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/channel_plan_item.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "common/message_boxes.h"
#include "core/module_core.h"
#include "main/tools/channel_plan_window.h"
#include "main/tools/programmer_run.h"
#include "memory/memory_map.h"
#include "production/module_programmer.h"
#include "production/result_text.h"

// Using item_ as the connection's context drops the connection when the action is destroyed. The
// window itself is built only on the first click, through Window().
ChannelPlanItem::ChannelPlanItem(const ToolContext& context, QMenu& viewMenu,
                                 ProgrammerRunner& runner, BoxTable boxTable)
    : context_(context), runner_(runner), boxTable_(std::move(boxTable)) {
  item_ = viewMenu.addAction(QStringLiteral("&Channel Plan..."));
  item_->setObjectName(QStringLiteral("ChannelPlan1"));
  QObject::connect(item_, &QAction::triggered, item_,
                   [this] { Guarded([this] { ShowWindow(); }); });
}

// Calling raise and activateWindow after show brings an already open window to the front, rather
// than leaving it behind the main window.
void ChannelPlanItem::ShowWindow() {
  ChannelPlanWindow& window = Window();
  window.show();
  window.raise();
  window.activateWindow();
}

ChannelPlanWindow& ChannelPlanItem::Window() {
  // The window is built once and kept. It is parented to the main window, which deletes it under
  // Qt's ownership rules, so window_ is never deleted here. The sources capture this, so each call
  // uses the item's context, runner and box table as they are at that moment.
  if (!window_) {
    ChannelPlanWindow::Sources sources;
    sources.readModule = [this](ChannelPlanWindow::Sources::ReadDone done) {
      ReadChannelTable(std::move(done));
    };
    sources.frequencyTables = [this](bool transmitOnly) {
      std::vector<std::string> texts = boxTable_(transmitOnly);
      // Those buttons write the receive and transmit blocks; the first
      // transmit block is shown as the transmit block.
      texts.insert(texts.begin(), texts.end() - memory_map::kBlockBytes, texts.end());
      channel_plan::Table result;
      channel_plan::TableFromTexts(texts, &result);
      return result;
    };
    // This is asked at call time, so the answer follows whatever module type is chosen when the
    // window is shown.
    sources.transmitOnlyModule = [this] {
      return context_.moduleType() == ModuleType::TransmitOnly;
    };
    window_ = new ChannelPlanWindow(std::move(sources), &context_.window);
  }
  return *window_;
}

void ChannelPlanItem::ReadChannelTable(
    std::function<void(bool, const channel_plan::Table&, const std::string&)> done) {
  // Both refusals answer through done at once, with an empty table and a reason the window shows.
  // No read starts while a core job or another programmer run is busy.
  const channel_plan::Table none{};
  if (context_.core.JobRunning() || runner_.Running())
    return done(false, none, "A memory job is running. Try again when it has ended.");
  if (context_.moduleType() == ModuleType::TransmitOnly) {
    return done(false, none,
                "A transmit-only module cannot be read back: open an image of its memory "
                "instead.");
  }
  runner_.Begin("Channel Plan", Window())
      .ReadBytes(memory_map::kFirstTransmitBlock, memory_map::kChannelTableBytes,
                 [this, done](const BytesRead& read) {
                   // The read detail is fetched before End() and is used only to list the
                   // unanswered parts in the message.
                   const ReadDetail detail = runner_.Programmer().LastRead();
                   runner_.End();
                   channel_plan::Table table{};
                   // The core said nothing was sent.
                   if (read.job.sent == 0 && read.job.end == JobEnd::NoPort)
                     return done(false, table, "");
                   // Any unanswered address fails the whole read, so a partial table is never
                   // handed to the window.
                   if (!read.unanswered.empty()) {
                     std::string why = "The module did not give the whole channel table:";
                     for (const std::string& line : ReadLines(detail)) why += "\n" + line;
                     return done(false, table, why);
                   }
                   // Table index i comes from address kFirstTransmitBlock + i, so index 0 is the
                   // first byte of the first transmit block.
                   for (size_t i = 0; i < table.size(); ++i)
                     table[i] =
                         read.bytes.at(memory_map::kFirstTransmitBlock + static_cast<int>(i));
                   done(true, table, "");
                 });
}
