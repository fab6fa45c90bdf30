// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/tools/channel_plan_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/message_boxes.h"
#include "common/whole_file.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "main/file_choice.h"
#include "memory/channel_table.h"
#include "profile/intel_hex.h"

namespace {

constexpr const char* kTitle = "Channel Plan";
// Together with another 0.05 MHz, this widens the frequency axis on each side beyond the lowest
// and highest valid receive or transmit frequency; Redraw has a worked example.
constexpr double kIntermediateMHz = 0.15;

// These are the indices of the built-in combo box items, in the order the constructor adds them.
// kChoose is the prompt the box returns to after each choice.
enum BuiltIn { kChoose, kLowerSet, kHigherSet, kFrequencyTables };

// Six decimals of a megahertz show the frequency to the hertz. An entry that does not decode shows
// a dash.
QString Megahertz(const channel_plan::DecodedEntry& entry) {
  return entry.valid ? QString::number(entry.radioMHz, 'f', 6) : QStringLiteral("-");
}

// A PLL byte that holds no divider shows none.
QString Divider(const channel_plan::DecodedEntry& entry) {
  const std::string text = channel_plan::DividerText(entry);
  return text.empty() ? QStringLiteral("-") : QString::fromStdString(text);
}

// Every series is drawn on the frequency axis (x) against the channel axis (y), so each mark sits
// on its channel's row.
ChartSeries Marks(const QString& name, ChartSeries::Kind kind, double size) {
  ChartSeries marks;
  marks.kind = kind;
  marks.name = name;
  marks.markerSize = size;
  marks.xAxis = ChannelPlanWindow::kFrequencyAxis;
  marks.yAxis = ChannelPlanWindow::kChannelAxis;
  return marks;
}

ChartModel PlanChart() {
  ChartModel chart;
  ChartAxis frequency =
      ChartAxis::At(ChartAxis::Edge::Bottom, QStringLiteral("MHz"), QStringLiteral("%.2f"));
  frequency.niceNumbers = true;
  ChartAxis channel =
      ChartAxis::At(ChartAxis::Edge::Left, QStringLiteral("Channel"), QStringLiteral("%.0f"));
  // A range from -1 to 10 with 12 ticks puts a tick on each whole number: (10 - (-1)) / (12 - 1) =
  // 1.
  channel.min = -1;
  channel.max = 10;
  channel.tickCount = 12;
  // The order of axes and series must match the Axis and Series enums, because the code indexes
  // both by those enums.
  chart.axes = {frequency, channel};
  chart.series = {Marks(QStringLiteral("Receive"), ChartSeries::Kind::Circles, 10),
                  Marks(QStringLiteral("Transmit"), ChartSeries::Kind::Squares, 8),
                  Marks(QStringLiteral("Receive oscillator"), ChartSeries::Kind::Circles, 6)};
  // Oscillator marks start hidden; ticking OscillatorsBox shows them.
  chart.series[ChannelPlanWindow::kOscillatorMarks].visible = false;
  return chart;
}

void Say(const std::string& text) { Boxes().Show(kTitle, text, BoxIcon::Warning, BoxButtons::Ok); }

}  // namespace

ChannelPlanWindow::ChannelPlanWindow(Sources sources, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)) {
  setObjectName(QStringLiteral("ChannelPlanWindow"));
  setWindowTitle(QString::fromLatin1(kTitle));
  resize(780, 720);

  ReadButton = new QPushButton(QStringLiteral("&Read From Module"), this);
  ReadButton->setObjectName(QStringLiteral("ReadButton"));
  OpenButton = new QPushButton(QStringLiteral("&Open Image..."), this);
  OpenButton->setObjectName(QStringLiteral("OpenButton"));
  BuiltInChoice = new QComboBox(this);
  BuiltInChoice->setObjectName(QStringLiteral("BuiltInChoice"));
  BuiltInChoice->setAccessibleName(QStringLiteral("Table the program writes"));
  // The order of these items must match the BuiltIn enum, because BuiltInChosen compares the
  // activated index against it.
  BuiltInChoice->addItems({QStringLiteral("Tables the program writes..."),
                           QStringLiteral("Frequency reset, lower set (\"SET\")"),
                           QStringLiteral("Frequency reset, higher set (\"SET\")"),
                           QStringLiteral("The \"Frequency Tables\" boxes")});
  TransmitOnlyBox = new QCheckBox(QStringLiteral("&Transmit-only module (TS)"), this);
  TransmitOnlyBox->setObjectName(QStringLiteral("TransmitOnlyBox"));
  auto* sourcesRow = new QHBoxLayout;
  sourcesRow->addWidget(ReadButton);
  sourcesRow->addWidget(OpenButton);
  sourcesRow->addWidget(BuiltInChoice, 1);
  sourcesRow->addWidget(TransmitOnlyBox);

  SourceLabel = new QLabel(QStringLiteral("No table yet: read one from the module, open an "
                                          "image or choose a table the program writes."),
                           this);
  SourceLabel->setObjectName(QStringLiteral("SourceLabel"));
  SourceLabel->setWordWrap(true);

  // The table has eight columns, one for each text that ShowTable builds per row.
  PlanTable = new QTableWidget(0, 8, this);
  PlanTable->setObjectName(QStringLiteral("PlanTable"));
  PlanTable->setAccessibleName(QStringLiteral("Channel plan"));
  PlanTable->setHorizontalHeaderLabels(
      {QStringLiteral("Channel"), QStringLiteral("Receive (MHz)"), QStringLiteral("Oscillator"),
       QStringLiteral("RX Divider"), QStringLiteral("Transmit (MHz)"), QStringLiteral("TX Divider"),
       QStringLiteral("Valid"), QStringLiteral("First Block")});
  PlanTable->horizontalHeaderItem(4)->setToolTip(
      QStringLiteral("The transmit centre as the register calculator figures it: its reference "
                     "for divider 7 is 2 285 714 Hz, 1.25e-7 below 16 MHz / 7 (about 290 Hz at "
                     "2.3 GHz)."));
  PlanTable->verticalHeader()->hide();
  PlanTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlanTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  PlanTable->horizontalHeader()->setStretchLastSection(true);
  // A fixed row height taken from the font lets the minimum height below be computed: the header,
  // kChannels rows, both frame edges and two more pixels.
  const int rowHeight = PlanTable->fontMetrics().height() + 6;
  PlanTable->verticalHeader()->setDefaultSectionSize(rowHeight);
  // All ten channels in view, without scrolling.
  PlanTable->setMinimumHeight(PlanTable->horizontalHeader()->sizeHint().height() +
                              memory_map::kChannels * rowHeight + 2 * PlanTable->frameWidth() + 2);

  chartModel_ = PlanChart();
  chart_ = MakeChartPanel(this);
  chart_->Show(chartModel_);
  QWidget* view = chart_->Widget();
  view->setObjectName(QStringLiteral("ChannelPlanChart"));
  view->setAccessibleName(QStringLiteral("Frequencies per channel"));
  view->setMinimumHeight(300);

  OscillatorsBox = new QCheckBox(QStringLiteral("S&how Receive Oscillators"), this);
  OscillatorsBox->setObjectName(QStringLiteral("OscillatorsBox"));
  SaveButton = new QPushButton(QStringLiteral("&Save..."), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  SaveButton->setEnabled(false);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(OscillatorsBox);
  buttons->addStretch();
  buttons->addWidget(SaveButton);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sourcesRow);
  layout->addWidget(SourceLabel);
  layout->addWidget(PlanTable);
  layout->addWidget(view, 1);
  layout->addLayout(buttons);

  connect(ReadButton, &QPushButton::clicked, this, [this] { Guarded([this] { ReadClick(); }); });
  connect(OpenButton, &QPushButton::clicked, this, [this] { Guarded([this] { OpenClick(); }); });
  connect(BuiltInChoice, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { Guarded([this, index] { BuiltInChosen(index); }); });
  // Decoding depends on the transmit-only choice, so a table already shown is decoded again from
  // its stored bytes. Before any table is shown, a toggle changes nothing.
  connect(TransmitOnlyBox, &QCheckBox::toggled, this, [this] {
    if (haveTable_) ShowTable(table_, source_);
  });
  // Only the visibility changes, so the chart is drawn again from the model without decoding
  // again.
  connect(OscillatorsBox, &QCheckBox::toggled, this, [this](bool shown) {
    chartModel_.series[kOscillatorMarks].visible = shown;
    chart_->Show(chartModel_);
  });
  connect(SaveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void ChannelPlanWindow::showEvent(QShowEvent* event) {
  // Until a table is shown, the box follows the module type chosen at each show; after that the
  // user's tick stays. Setting it here does not start a decode, because haveTable_ is still false.
  QDialog::showEvent(event);
  if (!haveTable_ && sources_.transmitOnlyModule)
    TransmitOnlyBox->setChecked(sources_.transmitOnlyModule());
}

void ChannelPlanWindow::ShowTable(const channel_plan::Table& table, const QString& source) {
  // The table and its source are kept so a TransmitOnlyBox toggle can show the same bytes again.
  // With 7 of 10 channels valid, the label reads "<source>: 7 of 10 channels valid.", followed by
  // the known table's name when KnownTableName finds one.
  table_ = table;
  haveTable_ = true;
  source_ = source;
  const bool transmitOnly = TransmitOnlyBox->isChecked();
  channels_ = channel_plan::Decode(table, transmitOnly);
  const std::string known = channel_plan::KnownTableName(table, transmitOnly);
  int valid = 0;
  for (const auto& channel : channels_) valid += channel.Valid();
  SourceLabel->setText(
      source + QStringLiteral(": %1 of %2 channels valid.").arg(valid).arg(channels_.size()) +
      (known.empty()
           ? QString()
           : QStringLiteral(" This is ") + QString::fromStdString(known) + QStringLiteral(".")));

  PlanTable->setRowCount(static_cast<int>(channels_.size()));
  for (int row = 0; row < PlanTable->rowCount(); ++row) {
    const auto& c = channels_[static_cast<size_t>(row)];
    const QString texts[] = {
        QString::number(c.number),
        Megahertz(c.receive),
        QString::fromLatin1(channel_plan::OscillatorText(c.receive.oscillator)),
        Divider(c.receive),
        Megahertz(c.transmit),
        Divider(c.transmit),
        c.Valid() ? QStringLiteral("yes")
                  : QStringLiteral("no: ") + QString::fromStdString(c.Why()),
        c.firstBlockEqual ? QStringLiteral("equal") : QStringLiteral("differs"),
    };
    for (int column = 0; column < 8; ++column)
      PlanTable->setItem(row, column, new QTableWidgetItem(texts[column]));
  }
  // Save is offered only once channels_ holds a decoded plan, and it stays enabled from then on.
  Redraw();
  SaveButton->setEnabled(true);
}

void ChannelPlanWindow::Redraw() {
  QList<QPointF> receive, transmit, oscillators;
  // Low starts above any frequency and high below any, so with no valid entry high stays under low
  // and the axis keeps its last range. Oscillator points do not widen the range. With valid marks
  // from 433.1 to 434.7 MHz, the axis runs from 432.9 to 434.9 MHz.
  double low = 1e9, high = 0;
  auto add = [&](QList<QPointF>& marks, double mhz, int channel) {
    marks.append(QPointF(mhz, channel));
    low = std::min(low, mhz);
    high = std::max(high, mhz);
  };
  for (const auto& c : channels_) {
    if (c.receive.valid) add(receive, c.receive.radioMHz, c.number);
    if (c.transmit.valid) add(transmit, c.transmit.radioMHz, c.number);
    if (c.receive.valid && c.receive.oscillator != channel_plan::Oscillator::None)
      oscillators.append(QPointF(c.receive.synthMHz, c.number));
  }
  chartModel_.series[kReceiveMarks].points = receive;
  chartModel_.series[kTransmitMarks].points = transmit;
  chartModel_.series[kOscillatorMarks].points = oscillators;
  if (high >= low) {  // something valid to place
    ChartAxis& frequency = chartModel_.axes[kFrequencyAxis];
    frequency.min = low - kIntermediateMHz - 0.05;
    frequency.max = high + kIntermediateMHz + 0.05;
  }
  chart_->Show(chartModel_);
}

void ChannelPlanWindow::ReadClick() {
  // A failed read with an empty reason has been reported already, so nothing more is said. On
  // failure, the table shown before stays as it was.
  sources_.readModule([this](bool read, const channel_plan::Table& table, const std::string& why) {
    if (!read) {
      if (!why.empty()) Say(why);
      return;
    }
    ShowTable(table, QStringLiteral("Read from the module"));
  });
}

void ChannelPlanWindow::OpenClick() {
  const std::string path = ChooseFileToRead(
      this, QStringLiteral("Open Image"), QStringLiteral("Intel HEX files (*.hex);;All files (*)"));
  if (path.empty()) return;
  std::string text;
  // The file's size is capped by kLargestImageFile. A read error ends the open and leaves the
  // table shown before unchanged.
  if (const std::string why = ReadWholeFile(path, kLargestImageFile, &text); !why.empty())
    return Say(why + ".");
  MemoryBytes bytes;
  FileError fault;
  if (!ParseIntelHex(text, &bytes, &fault)) return Say(path + ": " + fault.Text() + ".");
  channel_plan::Table table;
  // Every byte of the channel table must be in the image, with index i taken from address
  // kFirstTransmitBlock + i. The first missing address ends the open, and its name goes into the
  // message.
  for (size_t i = 0; i < table.size(); ++i) {
    const int address = memory_map::kFirstTransmitBlock + static_cast<int>(i);
    if (!bytes.count(address)) {
      return Say(path + " holds no byte at " + AddressName(address) +
                 ": a channel table is the 120 bytes from 0x58 to 0xCF.");
    }
    table[i] = bytes.at(address);
  }
  ShowTable(table, QString::fromStdString(path));
}

void ChannelPlanWindow::BuiltInChosen(int index) {
  // Resetting the box at once returns it to its prompt, so it works as a list of actions and
  // picking the same table again still acts. itemText(index) below still names the chosen table.
  BuiltInChoice->setCurrentIndex(kChoose);
  if (index == kChoose) return;
  channel_plan::Table table;
  if (index == kFrequencyTables) {
    table = sources_.frequencyTables(TransmitOnlyBox->isChecked());
  } else {
    // The lower or higher reset set is turned into channel-table texts through the register
    // calculator and then into bytes. Nothing is read from the module or written to it.
    CC1000_Calc calc;
    const FrequencySet set = index == kLowerSet ? FillLowerSet() : FillHigherSet();
    channel_plan::TableFromTexts(ResetChannelTable(calc, set.second), &table);
  }
  ShowTable(table, BuiltInChoice->itemText(index) + QStringLiteral(", computed"));
}

void ChannelPlanWindow::SaveClick() {
  // The CSV text comes from channels_ as last decoded. A non-empty reason is shown as a warning.
  const std::string why = SaveToChosenFile(this, QStringLiteral("Save Channel Plan"),
                                           QStringLiteral("CSV files (*.csv)"), "csv",
                                           [this] { return channel_plan::PlanCsv(channels_); });
  if (!why.empty()) Say("The channel plan was not saved: " + why + ".");
}
