// SPDX-License-Identifier: GPL-3.0-or-later
// What several pages share: the progress displays a write job fills. The
// pages' own handlers live in their files.
#include <QProgressBar>

#include "main/gauge.h"
#include "main/tform1_pages.h"
#include "memory/memory_map.h"
#include "ui_tform1.h"

void StartProgress(Ui::TForm1& ui, int maximum) {
  ui.ProgressBar2->setMaximum(maximum);
  ui.ProgressBar2->setValue(0);
}

void StartCustomPageProgress(Ui::TForm1& ui) {
  ui.ProgressBar1->setMaximum(memory_map::kChannelTableBytes);
  ui.ProgressBar1->setValue(0);
  ui.CGauge3->setMaxValue(memory_map::kChannelTableBytes);
  ui.CGauge3->setProgress(0);
}
