// View, "Channel Plan...": the window that shows what the ten channels of
// a channel table are on, fed from the module through the window's core,
// from the "Frequency Tables" boxes, or from files and tables of its own.
#include <QAction>
#include <QMenu>

#include "common/message_boxes.h"
#include "freq/cc1000_calc.h"
#include "main/channel_plan_window.h"
#include "main/status_display.h"
#include "main/tform1.h"
#include "memory/channel_table.h"
#include "production/result_text.h"
#include "ui_tform1.h"

void TForm1::SetUpChannelPlan() {
  ChannelPlan1 = status_->View1->addAction(QStringLiteral("&Channel Plan..."));
  ChannelPlan1->setObjectName(QStringLiteral("ChannelPlan1"));
  connect(ChannelPlan1, &QAction::triggered, this,
          [this] { Guarded([this] { ChannelPlan1Click(); }); });
}

void TForm1::ChannelPlan1Click() {
  ChannelPlanWindow& window = ChannelPlanView();
  window.show();
  window.raise();
  window.activateWindow();
}

ChannelPlanWindow& TForm1::ChannelPlanView() {
  if (!channelPlanWindow_) {
    ChannelPlanWindow::Sources sources;
    sources.readModule = [this](channel_plan::Table* table, std::string* why) {
      return ReadChannelTable(table, why);
    };
    sources.frequencyTables = [this](bool transmitOnly) {
      const ChannelFrequencies f = ChannelBoxFrequencies();
      CC1000_Calc calc;  // the window's own keeps what its pages computed last
      std::vector<std::string> texts =
          transmitOnly ? TransmitOnlyChannelTable(calc, f, ui->Optimised_CB->isChecked())
                       : ReceiverChannelTable(calc, f);
      // Those buttons write the receive and transmit blocks; the first
      // transmit block is shown as the transmit block.
      texts.insert(texts.begin(), texts.end() - memory_map::kBlockBytes, texts.end());
      channel_plan::Table result;
      channel_plan::TableFromTexts(texts, &result);
      return result;
    };
    sources.transmitOnlyModule = [this] {
      return ModuleTypeAt(ui->ModuleChooserGroup->ItemIndex()) == ModuleType::TransmitOnly;
    };
    channelPlanWindow_ = new ChannelPlanWindow(std::move(sources), this);
  }
  return *channelPlanWindow_;
}

bool TForm1::ReadChannelTable(channel_plan::Table* table, std::string* why) {
  if (core_.JobRunning()) {
    *why = "A memory job is running. Try again when it has ended.";
    return false;
  }
  if (ModuleTypeAt(ui->ModuleChooserGroup->ItemIndex()) == ModuleType::TransmitOnly) {
    *why = "A transmit-only module cannot be read back: open an image of its memory instead.";
    return false;
  }
  std::vector<int> unanswered;
  JobResult read;
  ReadDetail detail;
  MemoryBytes bytes;
  RunProgrammer("Channel Plan", [&](ModuleProgrammer& programmer) {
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
