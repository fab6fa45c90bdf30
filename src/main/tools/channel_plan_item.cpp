#include "main/tools/channel_plan_item.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "common/message_boxes.h"
#include "core/module_core.h"
#include "main/channel_plan_window.h"
#include "main/tools/programmer_run.h"
#include "memory/memory_map.h"
#include "production/module_programmer.h"
#include "production/result_text.h"

ChannelPlanItem::ChannelPlanItem(const ToolContext& context, QMenu& viewMenu, BoxTable boxTable)
    : context_(context), boxTable_(std::move(boxTable)) {
  item_ = viewMenu.addAction(QStringLiteral("&Channel Plan..."));
  item_->setObjectName(QStringLiteral("ChannelPlan1"));
  QObject::connect(item_, &QAction::triggered, item_,
                   [this] { Guarded([this] { ShowWindow(); }); });
}

void ChannelPlanItem::ShowWindow() {
  ChannelPlanWindow& window = Window();
  window.show();
  window.raise();
  window.activateWindow();
}

ChannelPlanWindow& ChannelPlanItem::Window() {
  if (!window_) {
    ChannelPlanWindow::Sources sources;
    sources.readModule = [this](channel_plan::Table* table, std::string* why) {
      return ReadChannelTable(table, why);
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
    sources.transmitOnlyModule = [this] { return context_.moduleType() == kTransmitOnly; };
    window_ = new ChannelPlanWindow(std::move(sources), &context_.window);
  }
  return *window_;
}

bool ChannelPlanItem::ReadChannelTable(channel_plan::Table* table, std::string* why) {
  if (context_.core.JobRunning()) {
    *why = "A memory job is running. Try again when it has ended.";
    return false;
  }
  if (context_.moduleType() == kTransmitOnly) {
    *why = "A transmit-only module cannot be read back: open an image of its memory instead.";
    return false;
  }
  std::vector<int> unanswered;
  JobResult read;
  ReadDetail detail;
  MemoryBytes bytes;
  RunProgrammer(context_, "Channel Plan", [&](ModuleProgrammer& programmer) {
    bytes = programmer.ReadBytes(memory_map::kFirstTransmitBlock, memory_map::kChannelTableBytes,
                                 &unanswered, &read);
    detail = programmer.LastRead();
  });
  if (read.sent == 0 && read.end == JobEnd::NoPort) return false;  // the core said nothing was sent
  if (!unanswered.empty()) {
    *why = "The module did not give the whole channel table:";
    for (const std::string& line : ReadLines(detail)) *why += "\n" + line;
    return false;
  }
  for (size_t i = 0; i < table->size(); ++i)
    (*table)[i] = bytes.at(memory_map::kFirstTransmitBlock + static_cast<int>(i));
  return true;
}
