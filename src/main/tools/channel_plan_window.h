// SPDX-License-Identifier: GPL-3.0-or-later
// ChannelPlanWindow: View, "Channel Plan...": what the ten channels of a
// channel table are on, as a table (receive and transmit frequency, the
// receive oscillator's side, both dividers, whether the entry is one the
// register calculator could make, whether the first transmit block matches)
// and as marks on a frequency axis.
//
// The table comes from the module ("Read From Module", through the window's
// programmer with its progress and Cancel), from an Intel HEX image, or from
// the tables the program itself writes (computed, not written). "Save..."
// writes the plan as CSV.
//
// Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/chart_panel.h"
#include "memory/channel_plan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ChannelPlanWindow : public QDialog {
 public:
  // What the window needs of its owner.
  struct Sources {
    // Starts reading the 120 bytes from 0x58 and hands them to `done` when
    // they have come; or, with `read` false, why not (`why` may be empty
    // when it was said already).
    using ReadDone =
        std::function<void(bool read, const channel_plan::Table& table, const std::string& why)>;
    std::function<void(ReadDone done)> readModule;
    // The table the "Frequency Tables" boxes make for a receiver or a
    // transmit-only module (a box that is no number throws its conversion error).
    std::function<channel_plan::Table(bool transmitOnly)> frequencyTables;
    // Whether the module type chosen now is transmit-only.
    std::function<bool()> transmitOnlyModule;
  };

  ChannelPlanWindow(Sources sources, QWidget* parent);

  // Decodes `table` and shows it; `source` says where it came from.
  void ShowTable(const channel_plan::Table& table, const QString& source);
  const std::vector<channel_plan::Channel>& Channels() const { return channels_; }

  QPushButton* ReadButton;
  QPushButton* OpenButton;
  QComboBox* BuiltInChoice;
  QCheckBox* TransmitOnlyBox;
  QCheckBox* OscillatorsBox;
  QLabel* SourceLabel;
  QTableWidget* PlanTable;
  QPushButton* SaveButton;

  // What the chart shows: marks per channel on the frequency axis.
  enum Series { kReceiveMarks, kTransmitMarks, kOscillatorMarks };
  enum Axis { kFrequencyAxis, kChannelAxis };
  const ChartModel& Chart() const { return chartModel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ReadClick();
  void OpenClick();
  void BuiltInChosen(int index);
  void SaveClick();
  void Redraw();

  Sources sources_;
  channel_plan::Table table_{};
  bool haveTable_ = false;
  QString source_;
  std::vector<channel_plan::Channel> channels_;
  ChartModel chartModel_;
  std::unique_ptr<ChartPanel> chart_;
};
