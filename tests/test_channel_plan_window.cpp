// SPDX-License-Identifier: GPL-3.0-or-later
// View, "Channel Plan..." against a virtual module that holds the lower
// reset table: read from the module (and cancelled), from an image, from
// the tables the program writes, and saved as CSV.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "common/message_boxes.h"
#include "freq/cc1000_calc.h"
#include "freq/frequency_sets.h"
#include "main/focus_return.h"
#include "main/tools/channel_plan_window.h"
#include "memory/channel_table.h"
#include "page_test.h"
#include "profile/intel_hex.h"
#include "temp_dir.h"

namespace {

class ChannelPlanWindowTest : public PageTest {
 protected:
  ChannelPlanWindowTest() {
    FastTicks();
    CC1000_Calc calc;
    const std::vector<std::string> table = ResetChannelTable(calc, FillLowerSet().second);
    for (size_t i = 0; i < table.size(); ++i) {
      const int value = std::stoi(table[i], nullptr, 16);
      module_.SetMemory(0x58 + static_cast<int>(i), static_cast<uint8_t>(value));
      image_[0x58 + static_cast<int>(i)] = static_cast<uint8_t>(value);
    }
    ChannelPlan1(form_)->trigger();
  }
  ChannelPlanWindow& Window() { return ChannelPlanView(form_); }
  std::string Cell(int row, int column) {
    return Window().PlanTable->item(row, column)->text().toStdString();
  }
  std::string Label() { return Window().SourceLabel->text().toStdString(); }
  void ChooseFile(const std::string& path) {
    setup_.env.dialogs.Then([path](QDialog& dialog) {
      static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
      dialog.done(QDialog::Accepted);
    });
  }
  std::string WriteImage(const MemoryBytes& bytes) {
    const std::string path = files_.Path() + "/m.hex";
    std::ofstream(path, std::ios::binary) << WriteIntelHex(bytes);
    return path;
  }

  MemoryBytes image_;
  TempDir files_;
};

TEST_F(ChannelPlanWindowTest, ReadFromTheModuleShowsItsTenChannels) {
  ASSERT_TRUE(Window().isVisible());
  Window().ReadButton->click();
  ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));  // the reads have ended
  std::string reads;
  for (int a = 0x58; a <= 0xCF; ++a) reads += commands::MemoryRead(a) + "ACK";
  ASSERT_TRUE(module_.WaitForCommands(120));
  EXPECT_EQ(module_.Received(), reads);
  ASSERT_EQ(Window().PlanTable->rowCount(), 10);
  EXPECT_EQ(Cell(0, 1), "433.304545");
  EXPECT_EQ(Cell(0, 2), "above");
  EXPECT_EQ(Cell(0, 3), "11");
  EXPECT_EQ(Cell(0, 4), "433.310027");
  EXPECT_EQ(Cell(9, 0), "9");
  for (int row = 0; row < 10; ++row) EXPECT_EQ(Cell(row, 6), "yes") << row;
  EXPECT_NE(Label().find("10 of 10 channels valid. This is the lower set of the frequency reset"),
            std::string::npos)
      << Label();
  const auto& marks = Window().Chart().series;
  EXPECT_EQ(marks[ChannelPlanWindow::kReceiveMarks].points.size(), 10);
  EXPECT_EQ(marks[ChannelPlanWindow::kTransmitMarks].points.size(), 10);
  // Drawn as kept: the oscillators' marks show when the box is ticked.
  auto* view = Window().findChild<QChartView*>(QStringLiteral("ChannelPlanChart"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->chart()->series().size(), 3);
  QAbstractSeries* oscillators = view->chart()->series()[ChannelPlanWindow::kOscillatorMarks];
  EXPECT_EQ(static_cast<QXYSeries*>(view->chart()->series()[0])->count(), 10);
  EXPECT_FALSE(marks[ChannelPlanWindow::kOscillatorMarks].visible);
  EXPECT_FALSE(oscillators->isVisible());
  Window().OscillatorsBox->click();
  EXPECT_TRUE(marks[ChannelPlanWindow::kOscillatorMarks].visible);
  EXPECT_TRUE(oscillators->isVisible());
  EXPECT_TRUE(setup_.env.boxes.Shown().empty());
}

TEST_F(ChannelPlanWindowTest, CancelStopsTheReadsAndShowsNothingHalfRead) {
  QTimer watch;  // cancels once the module has answered ten reads
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (module_.Commands().size() < 10) return;
    watch.stop();
    auto* progress = form_.findChild<QProgressDialog*>(QStringLiteral("ProfileProgress"));
    progress->findChild<QPushButton*>()->click();
  });
  watch.start(1);
  Window().ReadButton->click();
  ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));
  ASSERT_EQ(setup_.env.boxes.Shown().size(), 1u);
  EXPECT_NE(setup_.env.boxes.Shown()[0].text.find("stopped: cancelled"), std::string::npos)
      << setup_.env.boxes.Shown()[0].text;
  EXPECT_EQ(Window().PlanTable->rowCount(), 0);  // nothing half-read is shown
  EXPECT_LT(module_.Commands().size(), 120u);
  EXPECT_FALSE(TransactionBusy(form_));
}

// The progress of "Read From Module" belongs to the Channel Plan window,
// and so does the box that says how the read ended; afterwards the
// keyboard is back where it was: the plan window active, its Read button
// focused. All by keys: Alt+R reads, Escape cancels the progress.
TEST_F(ChannelPlanWindowTest, ReadingKeepsTheKeyboardInThePlanWindow) {
  // Where each box would go, as the program's own boxes choose it.
  struct OwnersOfBoxes final : MessageBoxes {
    MessageBoxes* previous = InstallMessageBoxes(this);
    std::vector<QWidget*> owners;
    ~OwnersOfBoxes() override { InstallMessageBoxes(previous); }
    BoxResult Show(const std::string&, const std::string&, BoxIcon, BoxButtons) override {
      owners.push_back(BoxOwnerWindow());
      return BoxResult::Ok;
    }
  } boxes;
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  Window().raise();
  Window().activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &Window(); }));
  Window().ReadButton->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), Window().ReadButton);
  QTest::keyClick(Window().ReadButton, Qt::Key_R, Qt::AltModifier);  // "&Read From Module"
  QProgressDialog* progress = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    progress = form_.findChild<QProgressDialog*>(QStringLiteral("ProfileProgress"));
    return progress && progress->isVisible();
  }));
  EXPECT_EQ(progress->parentWidget(), &Window());
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == progress; }));
  ASSERT_TRUE(WaitFor([&] { return module_.Commands().size() >= 5; }));
  QTest::keyClick(progress, Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));
  ASSERT_EQ(boxes.owners.size(), 1u);  // "stopped: cancelled"
  EXPECT_EQ(boxes.owners[0], &Window());
  EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &Window(); }))
      << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                       : "none");
  EXPECT_EQ(QApplication::focusWidget(), Window().ReadButton);
  EXPECT_LT(module_.Commands().size(), 120u);
}

// An image with a damaged entry, the program's own tables, and the plan as CSV.
TEST_F(ChannelPlanWindowTest, ImagesAndTheProgramsTablesAndSavingAsCsv) {
  image_[0x83] = 0x52;  // channel 0's receive PLL byte: bits beside the divider
  image_[0xAB] = 0x78;  // and its transmit PLL byte: divider 15
  ChooseFile(WriteImage(image_));
  Window().OpenButton->click();
  EXPECT_EQ(Cell(0, 6),
            "no: receive: PLL byte 0x52 is no receive divider (7 to 15); "
            "transmit: PLL byte 0x78 is no transmit divider (7 or 10)");
  EXPECT_EQ(Cell(0, 1), "-");
  EXPECT_EQ(Cell(0, 3), "-");  // no divider in the byte
  EXPECT_EQ(Cell(0, 5), "15");
  EXPECT_NE(Label().find("9 of 10 channels valid."), std::string::npos) << Label();
  EXPECT_EQ(Label().find("This is"), std::string::npos) << Label();

  Window().BuiltInChoice->activated(2);  // the higher set
  EXPECT_NE(Label().find("This is the higher set of the frequency reset"), std::string::npos)
      << Label();
  ui_.FreqComboCH3->setEditText(QStringLiteral("4x3"));
  Window().BuiltInChoice->activated(3);  // the "Frequency Tables" boxes
  ASSERT_EQ(setup_.env.boxes.Shown().size(), 1u);
  EXPECT_EQ(setup_.env.boxes.Shown()[0].text, "'4x3' is not a valid floating point value");
  ui_.FreqComboCH3->setEditText(QStringLiteral("423"));
  Window().BuiltInChoice->activated(3);
  EXPECT_NE(Label().find("\"Update TRS\""), std::string::npos) << Label();
  EXPECT_EQ(Cell(3, 1).rfind("423.", 0), 0u) << Cell(3, 1);

  const std::string csv = files_.Path() + "/plan.csv";
  ChooseFile(csv);
  Window().SaveButton->click();
  std::ifstream in(csv, std::ios::binary);
  std::ostringstream saved;
  saved << in.rdbuf();
  const std::string text = saved.str();
  EXPECT_EQ(text.rfind("channel,rx_mhz,rx_oscillator,rx_ref_div,tx_mhz,tx_ref_div,valid,why,"
                       "first_block_equal\r\n0,",
                       0),
            0u)
      << text;
  size_t rows = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
    ++rows;
  EXPECT_EQ(rows, 11u);
}

}  // namespace
