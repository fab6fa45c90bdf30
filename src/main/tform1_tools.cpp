// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own tools beside the window's pages (src/main/tools/): the
// window builds them once and hands them a ToolContext, never itself.
#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "freq/cc1000_calc.h"
#include "main/log_view.h"
#include "main/radio_group.h"
#include "main/status_display.h"
#include "main/tform1.h"
#include "main/tform1_pages.h"
#include "main/tools/hex_view_item.h"
#include "main/tools/production_record_item.h"
#include "main/tools/window_tools.h"
#include "memory/channel_table.h"
#include "serial/serial_comms.h"
#include "ui_tform1.h"

void TForm1::SetUpTools() {
  const ToolContext context{
      *this,
      *ui->File1,
      *ui->ChangeRS232Settings1,
      *ui->Exit1,
      *ui->Memo2,
      core_,
      reports_,
      [this] { return Comms.get(); },
      [this]() -> SerialComms& { return MainPort(); },
      [this] { return ModuleTypeAt(ui->ModuleChooserGroup->ItemIndex()); },
      [](const std::string& line) { LogLine(line.data(), static_cast<int>(line.size())); },
  };
  // The "Frequency Tables" buttons' table, computed with a calculator of
  // its own: the window's keeps what its pages computed last.
  auto boxTable = [this](bool transmitOnly) {
    const ChannelFrequencies f = ChannelBoxFrequencies(*ui);
    CC1000_Calc calc;
    return transmitOnly ? TransmitOnlyChannelTable(calc, f, ui->Optimised_CB->isChecked())
                        : ReceiverChannelTable(calc, f);
  };
  tools_ = std::make_unique<WindowTools>(context, boxTable);
  // The caption of the button whose handler runs now (or ran last), without
  // its "&", is what a job's status names.
  ProductionRecordItem& production = *tools_->productionRecord;
  reports_.ShowIn({core_.Transaction.Lock, *this, *ui->Memo1, *ui->ProgressBar2, *ui->CGauge3,
                   *tools_->status, *tools_->record, [this] { return actionCaption_; },
                   [&production](const CommandReport& report) { production.CommandEnded(report); },
                   [&production](const JobResult& result) { production.JobEnded(result); }});
  tools_->hexView = std::make_unique<HexViewItem>(*tools_->status->View1,
                                                  std::vector<LogView*>{ui->Memo2, ui->RichEdit1},
                                                  *ui->TabSheet2, *ui->Edit20);
  ui->RichEdit1->StartLineAtEachReceipt(true);  // it holds received text only
  // What assistive technology calls the two logs.
  ui->Memo2->setAccessibleName(QStringLiteral("Activity log"));
  ui->RichEdit1->setAccessibleName(QStringLiteral("Received text"));
}
