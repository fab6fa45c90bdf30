// SPDX-License-Identifier: GPL-3.0-or-later
// LinkStatsWindow: "Link Test Statistics", the sending side's account of
// the link test: texts sent, returned and lost, the last, median and worst
// round trip, and a chart of round trip and loss over the texts. "Reset"
// starts over; "Save..." writes one CSV row per text.
//
// It shows the window's LinkStats; Changed() marks it for a redraw, which
// happens at most four times a second and only while the window shows.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "main/chart_panel.h"

class LinkStats;
class QLabel;
class QPushButton;
class QTimer;

class LinkStatsWindow : public QDialog {
 public:
  // `reset` starts the account over (the window's owner decides what else
  // that means).
  LinkStatsWindow(LinkStats& stats, std::function<void()> reset, QWidget* parent);

  void Changed();
  // Redraws now from the account (also counts texts that waited too long).
  void Refresh();

  QLabel* SentValue;
  QLabel* ReturnedValue;
  QLabel* LostValue;
  QLabel* RoundTripValue;
  QPushButton* ResetButton;
  QPushButton* SaveButton;

  // What the chart shows: these series against these axes.
  enum Series { kRoundTripSeries, kLostSeries };
  enum Axis { kTextsAxis, kMillisecondsAxis, kPercentAxis };
  const ChartModel& Chart() const { return chartModel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SaveClick();

  LinkStats& stats_;
  std::function<void()> reset_;
  QTimer* redraw_;
  QTimer* expire_;  // texts that never come back count as lost while nothing arrives
  ChartModel chartModel_;
  std::unique_ptr<ChartPanel> chart_;
};
