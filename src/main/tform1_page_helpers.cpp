// SPDX-License-Identifier: GPL-3.0-or-later
// What several pages share: the progress displays a write job fills and
// the direct transaction. The pages' own handlers live in their files.
#include <QProgressBar>

#include "main/gauge.h"
#include "main/tform1.h"
#include "memory/memory_map.h"
#include "ui_tform1.h"

// The progress bar along the bottom, for a job of `maximum` bytes.
void TForm1::StartProgress(int maximum) {
  ui->ProgressBar2->setMaximum(maximum);
  ui->ProgressBar2->setValue(0);
}

// The "Custom Frequency Settings" page's two displays, for a whole channel table.
void TForm1::StartCustomPageProgress() {
  ui->ProgressBar1->setMaximum(memory_map::kChannelTableBytes);
  ui->ProgressBar1->setValue(0);
  ui->CGauge3->setMaxValue(memory_map::kChannelTableBytes);
  ui->CGauge3->setProgress(0);
}
