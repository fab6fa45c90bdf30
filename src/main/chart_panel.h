// SPDX-License-Identifier: GPL-3.0-or-later
// ChartPanel: a chart of point series against value axes. The window keeps
// what the chart shows (a ChartModel) and hands it over whole; the panel
// draws it with Qt Charts, which lives in the tool library daxo_charts and
// is loaded with the first chart a window makes, not at the program's start.
//
// Main thread only.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

struct ChartAxis {
  enum class Edge { Bottom, Left, Right };
  Edge edge = Edge::Bottom;
  QString title;
  QString labelFormat;  // printf style: "%d", "%.2f"
  double min = 0;
  double max = 1;
  int tickCount = 0;         // evenly spaced ticks over the range, when > 0
  double tickInterval = 0;   // ticks every `tickInterval` from `min`, when > 0
  bool niceNumbers = false;  // let the chart widen the range to round ends

  static ChartAxis At(Edge edge, const QString& title, const QString& labelFormat = QString()) {
    ChartAxis axis;
    axis.edge = edge;
    axis.title = title;
    axis.labelFormat = labelFormat;
    return axis;
  }
};

struct ChartSeries {
  enum class Kind { Line, Circles, Squares };
  Kind kind = Kind::Line;
  QString name;
  double markerSize = 0;  // Circles and Squares
  int xAxis = 0;          // indexes into ChartModel::axes
  int yAxis = 1;
  QList<QPointF> points;
  bool visible = true;
};

struct ChartModel {
  std::vector<ChartAxis> axes;
  std::vector<ChartSeries> series;
};

class ChartPanel {
 public:
  virtual ~ChartPanel() = default;
  // The panel's widget, a child of the parent it was made for.
  virtual QWidget* Widget() = 0;
  // Draws `model`. Its axes and series (their number, kinds and names) are
  // those of the first model shown; later models change points, ranges,
  // ticks and visibility.
  virtual void Show(const ChartModel& model) = 0;
};

// A panel drawn by Qt Charts; or, when its library cannot be loaded, a panel
// that says so in place of the chart (the window works on without it).
std::unique_ptr<ChartPanel> MakeChartPanel(QWidget* parent);

// The tool library's one entry: a new panel on `parent`.
using MakeChartPanelFunction = ChartPanel* (*)(QWidget* parent);
inline constexpr const char* kMakeChartPanelSymbol = "DaxoMakeChartPanel";
