// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/chart_panel.h"

#include <QLabel>
#include <string>

#include "common/tool_library.h"

namespace {

// In place of a chart whose library did not load: why, in the chart's place.
class MissingChartPanel : public ChartPanel {
 public:
  // The label is created with the parent widget, which owns and deletes it under Qt's parent rule.
  // The panel keeps only a pointer.
  MissingChartPanel(QWidget* parent, const std::string& why)
      : label_(new QLabel(QStringLiteral("The chart cannot be drawn: ") +
                              QString::fromStdString(why) + QStringLiteral("."),
                          parent)) {
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
  }
  QWidget* Widget() override { return label_; }
  // No chart can be drawn, so every model is ignored and the message stays.
  void Show(const ChartModel&) override {}

 private:
  QLabel* label_;
};

}  // namespace

// The factory is looked up in the daxo_charts library. If the symbol is not found, the reason left
// in why is shown by a message panel in the chart's place, so the caller always gets a panel.
std::unique_ptr<ChartPanel> MakeChartPanel(QWidget* parent) {
  std::string why;
  const auto make = reinterpret_cast<MakeChartPanelFunction>(
      ToolLibrarySymbol("daxo_charts", kMakeChartPanelSymbol, &why));
  if (!make) return std::make_unique<MissingChartPanel>(parent, why);
  // The panel the library creates is owned from here on by the returned unique_ptr.
  return std::unique_ptr<ChartPanel>(make(parent));
}
