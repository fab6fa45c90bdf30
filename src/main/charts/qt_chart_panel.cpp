// SPDX-License-Identifier: GPL-3.0-or-later
// The tool library daxo_charts: ChartPanel drawn with Qt Charts.
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include "common/tool_library.h"
#include "main/chart_panel.h"

namespace {

// Left and Right map to their own sides; Bottom, and any other value, ends at the bottom, and the
// return after the switch gives every path a value.
Qt::Alignment Alignment(ChartAxis::Edge edge) {
  switch (edge) {
    case ChartAxis::Edge::Left:
      return Qt::AlignLeft;
    case ChartAxis::Edge::Right:
      return Qt::AlignRight;
    case ChartAxis::Edge::Bottom:
      break;
  }
  return Qt::AlignBottom;
}

// Line gives a QLineSeries. Circles and Squares both give a QScatterSeries that differs only in
// marker shape, sized by markerSize.
QXYSeries* MakeSeries(const ChartSeries& shown) {
  QXYSeries* series;
  if (shown.kind == ChartSeries::Kind::Line) {
    series = new QLineSeries;
  } else {
    auto* marks = new QScatterSeries;
    marks->setMarkerShape(shown.kind == ChartSeries::Kind::Circles
                              ? QScatterSeries::MarkerShapeCircle
                              : QScatterSeries::MarkerShapeRectangle);
    marks->setMarkerSize(shown.markerSize);
    series = marks;
  }
  series->setName(shown.name);
  return series;
}

class QtChartPanel : public ChartPanel {
 public:
  // The view takes the chart and is itself the widget put on parent, so the chart goes when the
  // parent deletes the view.
  explicit QtChartPanel(QWidget* parent)
      : chart_(new QChart), view_(new QChartView(chart_, parent)) {
    view_->setRenderHint(QPainter::Antialiasing);
  }

  QWidget* Widget() override { return view_; }

  void Show(const ChartModel& model) override {
    // Builds only on the first model. The vectors stay empty until then, so later models never
    // add, rename or re-kind anything, unless that first model had no axes and no series.
    if (axes_.empty() && series_.empty()) Build(model);
    // Bounded by both sizes, so entries of a later model are matched by position, and any surplus
    // on either side is ignored.
    for (size_t i = 0; i < axes_.size() && i < model.axes.size(); ++i)
      Place(*axes_[i], model.axes[i]);
    for (size_t i = 0; i < series_.size() && i < model.series.size(); ++i) {
      // replace swaps in the whole point list at once; a series keeps the name and kind it was
      // built with.
      series_[i]->replace(model.series[i].points);
      series_[i]->setVisible(model.series[i].visible);
    }
  }

 private:
  void Build(const ChartModel& model) {
    for (const ChartAxis& shown : model.axes) {
      auto* axis = new QValueAxis;
      axis->setTitleText(shown.title);
      if (!shown.labelFormat.isEmpty()) axis->setLabelFormat(shown.labelFormat);
      chart_->addAxis(axis, Alignment(shown.edge));
      axes_.push_back(axis);
    }
    for (const ChartSeries& shown : model.series) {
      QXYSeries* series = MakeSeries(shown);
      // The series joins the chart before any axis is attached to it. An axis index outside axes_
      // is skipped, leaving that direction without an axis.
      chart_->addSeries(series);
      for (int index : {shown.xAxis, shown.yAxis}) {
        if (index >= 0 && index < static_cast<int>(axes_.size())) series->attachAxis(axes_[index]);
      }
      series_.push_back(series);
    }
  }

  static void Place(QValueAxis& axis, const ChartAxis& shown) {
    // An interval wins over a count. For example, min 0 and interval 0.25 anchor ticks at 0, 0.25,
    // 0.5 and so on. With neither set, the axis keeps the tick settings it had.
    if (shown.tickInterval > 0) {
      axis.setTickType(QValueAxis::TicksDynamic);
      axis.setTickAnchor(shown.min);
      axis.setTickInterval(shown.tickInterval);
    } else if (shown.tickCount > 0) {
      axis.setTickType(QValueAxis::TicksFixed);
      axis.setTickCount(shown.tickCount);
    }
    // The range is set first, since applyNiceNumbers widens whatever range the axis holds when it
    // is called.
    axis.setRange(shown.min, shown.max);
    if (shown.niceNumbers) axis.applyNiceNumbers();
  }

  QChart* chart_;
  QChartView* view_;
  std::vector<QValueAxis*> axes_;
  std::vector<QXYSeries*> series_;
};

}  // namespace

// Its name must stay equal to kMakeChartPanelSymbol. The panel is returned new, and nothing here
// keeps it.
DAXO_TOOL_ENTRY ChartPanel* DaxoMakeChartPanel(QWidget* parent) { return new QtChartPanel(parent); }
