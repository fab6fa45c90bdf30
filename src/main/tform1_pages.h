// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's set-up that needs only its form: how each page looks
// and what its lists hold at start, defined in the page's own source file.
// Called once, from the window's construction (FillCustomBaudList from
// FormCreate).
#pragma once

#include <array>

#include "memory/channel_table.h"

class QComboBox;
class QMainWindow;
class QObject;

namespace Ui {
class TForm1;
}

// tform1.cpp: the window's size, flags and place; the pages' visibility and
// colours. `tabSheet3Watcher` gets TabSheet3's events (TabSheet3Show).
void SetUpWindow(QMainWindow& window, Ui::TForm1& ui);
void SetUpPages(Ui::TForm1& ui, QObject* tabSheet3Watcher);

void SetUpSimpleSettingsPage(Ui::TForm1& ui);
void SetUpCommunicationPage(Ui::TForm1& ui);
void SetUpAdvancedPage(Ui::TForm1& ui);
void FillCustomBaudList(Ui::TForm1& ui);
void SetUpRegisterTools(Ui::TForm1& ui);
void SetUpEngineeringPage(Ui::TForm1& ui);
// tform1_keyboard.cpp: the File menu's keys, tab order, Enter and the
// sending boxes' history, the logs' tab stops.
void SetUpKeyboard(QMainWindow& window, Ui::TForm1& ui);

// tform1_frequency_tables.cpp: the ten "Frequency Tables" boxes, each
// converted before anything is computed (a box that is no number throws).
ChannelFrequencies ChannelBoxFrequencies(const Ui::TForm1& ui);
// tform1_page_helpers.cpp: the progress displays a write job fills. The bar
// along the bottom, for a job of `maximum` bytes; and the "Custom Frequency
// Settings" page's two displays, for a whole channel table.
void StartProgress(Ui::TForm1& ui, int maximum);
void StartCustomPageProgress(Ui::TForm1& ui);

// tform1_custom_frequency.cpp: the rows' "TX Freq" choices.
std::array<QComboBox*, 10> TransmitChoiceBoxes(const Ui::TForm1& ui);
