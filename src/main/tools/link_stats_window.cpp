// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/link_stats_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/message_boxes.h"
#include "core/link_stats.h"
#include "main/file_choice.h"

namespace {

// Each figure label starts at "0" and carries an object name, so it can be looked up by that name.
QLabel* Value(QWidget* parent, const char* name) {
  auto* label = new QLabel(QStringLiteral("0"), parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// One decimal place: 12.34 becomes "12.3 ms".
QString Ms(double ms) { return QString::number(ms, 'f', 1) + QStringLiteral(" ms"); }

// A tick step of 1, 2 or 5 times a power of ten that divides `span` into at
// most `ticks` parts: ticks at round values (50, 100, 150), not at 62.9.
double RoundStep(double span, int ticks) {
  // Example: span 100 and 6 ticks give rough 16.67 and power 10. Factor 1 gives 10, which is too
  // small, and factor 2 gives 20, so the step is 20. Callers here always pass a span of at least
  // 10, so rough stays positive.
  const double rough = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  // This is reached when rough lies between 5 and 10 times the power. For example, rough 7 gives
  // power 1, none of 1, 2 or 5 is enough, and the step becomes 10.
  return 10 * power;
}

// Ticks every round step from `low`, up to the first round value at or above `high`.
void RoundTicks(ChartAxis& axis, double low, double high, double smallestStep) {
  // `smallestStep` keeps the text axis at whole steps (1); the millisecond axis passes 0, so the
  // round step alone decides.
  const double step = std::max(smallestStep, RoundStep(high - low, 6));
  axis.tickInterval = step;
  axis.min = low;
  // The top is rounded up to a whole number of steps. Example: high 62.9 gives step 20, and
  // ceil(62.9 / 20) = 4, so max = 80.
  axis.max = low + std::ceil((high - low) / step) * step;
}

// Axes and series are listed in the order of the Axis and Series enums, because Refresh indexes
// `axes` and `series` by those values.
ChartModel StatisticsChart() {
  ChartModel chart;
  const ChartAxis texts =
      ChartAxis::At(ChartAxis::Edge::Bottom, QStringLiteral("Text"), QStringLiteral("%d"));
  const ChartAxis milliseconds = ChartAxis::At(ChartAxis::Edge::Left, QStringLiteral("ms"));
  ChartAxis percent = ChartAxis::At(ChartAxis::Edge::Right, QStringLiteral("% lost"));
  percent.min = 0;
  percent.max = 100;
  percent.tickCount = 6;  // every 20 %
  chart.axes = {texts, milliseconds, percent};
  ChartSeries roundTrips;
  roundTrips.name = QStringLiteral("Round trip (ms)");
  roundTrips.xAxis = LinkStatsWindow::kTextsAxis;
  roundTrips.yAxis = LinkStatsWindow::kMillisecondsAxis;
  ChartSeries lost;
  lost.name = QStringLiteral("Lost so far (%)");
  lost.xAxis = LinkStatsWindow::kTextsAxis;
  lost.yAxis = LinkStatsWindow::kPercentAxis;
  chart.series = {roundTrips, lost};
  return chart;
}

}  // namespace

LinkStatsWindow::LinkStatsWindow(LinkStats& stats, std::function<void()> reset, QWidget* parent)
    : QDialog(parent), stats_(stats), reset_(std::move(reset)) {
  setObjectName(QStringLiteral("LinkStatsWindow"));
  setWindowTitle(QStringLiteral("Link Test Statistics"));
  resize(560, 420);

  SentValue = Value(this, "SentValue");
  ReturnedValue = Value(this, "ReturnedValue");
  LostValue = Value(this, "LostValue");
  RoundTripValue = Value(this, "RoundTripValue");
  auto* figures = new QFormLayout;
  figures->addRow(QStringLiteral("Texts sent:"), SentValue);
  figures->addRow(QStringLiteral("Returned:"), ReturnedValue);
  figures->addRow(QStringLiteral("Lost:"), LostValue);
  figures->addRow(QStringLiteral("Round trip (last / median / worst):"), RoundTripValue);

  // The model is built once; Refresh only replaces the points and the two axis ranges, and the
  // percent axis stays fixed at 0 to 100.
  chartModel_ = StatisticsChart();
  chart_ = MakeChartPanel(this);
  QWidget* view = chart_->Widget();
  view->setObjectName(QStringLiteral("LinkStatsChart"));
  view->setAccessibleName(QStringLiteral("Round trip and loss per text"));

  auto* note = new QLabel(
      QStringLiteral("A text is lost when a later one came back first, or when it has not "
                     "come back within %1 s.")
          .arg(LinkStats::kReturnWindow.count()),
      this);
  note->setWordWrap(true);

  ResetButton = new QPushButton(QStringLiteral("&Reset"), this);
  ResetButton->setObjectName(QStringLiteral("ResetButton"));
  SaveButton = new QPushButton(QStringLiteral("&Save..."), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ResetButton);
  buttons->addWidget(SaveButton);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(figures);
  layout->addWidget(view, 1);
  layout->addWidget(note);
  layout->addLayout(buttons);

  // Single-shot at 250 ms: however many Changed calls arrive while it runs, they lead to one
  // Refresh when it fires.
  redraw_ = new QTimer(this);
  redraw_->setSingleShot(true);
  redraw_->setInterval(250);
  // Repeats every second but is only started in showEvent, so Expire keeps turning overdue texts
  // into losses while the window shows.
  expire_ = new QTimer(this);
  expire_->setInterval(1000);
  connect(redraw_, &QTimer::timeout, this, &LinkStatsWindow::Refresh);
  connect(expire_, &QTimer::timeout, this, &LinkStatsWindow::Refresh);
  // After the owner's reset, the figures and chart are redrawn at once rather than on the next
  // tick.
  connect(ResetButton, &QPushButton::clicked, this, [this] {
    reset_();
    Refresh();
  });
  connect(SaveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // When the dialog finishes, the per-second timer stops; showEvent starts it again the next time.
  connect(this, &QDialog::finished, expire_, &QTimer::stop);
}

void LinkStatsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Changed does nothing while hidden, so what is shown may be stale; it is redrawn before the
  // first paint.
  Refresh();
  expire_->start();
}

void LinkStatsWindow::Changed() {
  // The timer is not restarted while it runs. Restarting on each change would keep pushing the
  // redraw back under steady traffic.
  if (isVisible() && !redraw_->isActive()) redraw_->start();
}

void LinkStatsWindow::Refresh() {
  // Expire runs first so the counts, the percentage and the chart all include texts that have
  // waited too long.
  stats_.Expire(LinkStats::Clock::now());
  SentValue->setText(QString::number(stats_.SentCount()));
  ReturnedValue->setText(QString::number(stats_.ReturnedCount()));
  LostValue->setText(QStringLiteral("%1 (%2 %)")
                         .arg(stats_.LostCount())
                         .arg(QString::number(stats_.LostPercent(), 'f', 1)));
  // With nothing returned there is no round trip to show, so a dash is shown instead.
  RoundTripValue->setText(stats_.ReturnedCount() == 0
                              ? QStringLiteral("-")
                              : Ms(stats_.LastRoundTripMs()) + QStringLiteral(" / ") +
                                    Ms(stats_.MedianRoundTripMs()) + QStringLiteral(" / ") +
                                    Ms(stats_.WorstRoundTripMs()));

  QList<QPointF> roundTrips;
  QList<QPointF> lost;
  int decided = 0;
  int lostSoFar = 0;
  for (const LinkStats::Text& text : stats_.Texts()) {
    // Waiting texts add no point. The loss line is cumulative over decided texts only. Example:
    // returned, lost, returned gives 0 %, 50 %, 33.3 %; round-trip points come only from returned
    // texts.
    if (text.result == LinkStats::Result::Waiting) continue;
    ++decided;
    if (text.result == LinkStats::Result::Lost) ++lostSoFar;
    if (text.result == LinkStats::Result::Returned)
      roundTrips.append(QPointF(text.number, text.roundTripMs));
    lost.append(QPointF(text.number, 100.0 * lostSoFar / decided));
  }
  chartModel_.series[kRoundTripSeries].points = roundTrips;
  chartModel_.series[kLostSeries].points = lost;
  // The text axis spans at least 0 to 10, even when few texts have been sent.
  RoundTicks(chartModel_.axes[kTextsAxis], 0, std::max(10, stats_.SentCount()), 1);
  // The ms axis leaves 10 % headroom above the worst round trip and spans at least 0 to 10 ms.
  RoundTicks(chartModel_.axes[kMillisecondsAxis], 0,
             std::max(10.0, stats_.WorstRoundTripMs() * 1.1), 0);
  chart_->Show(chartModel_);
}

void LinkStatsWindow::SaveClick() {
  // The file dialog and the writing are left to SaveToChosenFile, which gets a callable that
  // produces the CSV. A non-empty result is the reason the save failed.
  const std::string why =
      SaveToChosenFile(this, QStringLiteral("Save Link Test Statistics"),
                       QStringLiteral("CSV files (*.csv)"), "csv", [this] { return stats_.Csv(); });
  if (!why.empty()) {
    Boxes().Show("Link Test Statistics", "The statistics were not saved: " + why + ".",
                 BoxIcon::Warning, BoxButtons::Ok);
  }
}
