// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own tools against the virtual module: the traffic record,
// the activity log's menu (Save Log As, Find, Follow New Text) and the link
// test's statistics.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "core/link_stats.h"
#include "file_text.h"
#include "main/log_menu.h"
#include "main/log_view.h"
#include "main/status_display.h"
#include "main/tools/link_stats_window.h"
#include "memory/memory_map.h"
#include "page_test.h"
#include "serial/settings_store.h"
#include "special_files.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The bytes of a hex column: "51 58" -> "QX".
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

struct Row {
  std::string port, direction, hex;
};
// Splits the rows of a record; only the first four columns, which are never quoted.
std::vector<Row> Rows(const std::string& record) {
  std::vector<Row> rows;
  const auto lines = Lines(record);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    std::istringstream in(lines[i]);
    for (std::string field; fields.size() < 4 && std::getline(in, field, ',');)
      fields.push_back(field);
    rows.push_back({fields.at(1), fields.at(2), fields.at(3)});
  }
  return rows;
}

class TrafficToolsTest : public PageTest {
 protected:
  explicit TrafficToolsTest(const ModuleOptions& options = {}) : PageTest(options) {}

  // The next file dialog chooses `path`, or is cancelled when it is "".
  void ChooseFile(const std::string& path) {
    setup_.env.dialogs.Then([path](QDialog& dialog) {
      if (path.empty()) return dialog.reject();
      static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
      dialog.done(QDialog::Accepted);  // as the dialog's own checks let it through
    });
  }
  size_t Boxes() const { return setup_.env.boxes.Shown().size(); }
  std::string LastBox() const { return setup_.env.boxes.Shown().back().text; }
  std::string Temp(const char* name) const { return setup_.env.home.Path() + "/" + name; }
};

TEST_F(TrafficToolsTest, RecordOfAWholeTableWriteHoldsEveryByteInOrder) {
  FastTicks();
  const std::string path = Temp("set.csv");
  ChooseFile(path);
  RecordTraffic1(form_)->trigger();
  ASSERT_TRUE(RecordTraffic1(form_)->isChecked());
  ASSERT_TRUE(Record(form_).Recording());

  ui_.PageControl1->setCurrentWidget(ui_.TabSheet9);
  ui_.Button36->click();  // "SET": 120 write exchanges
  ASSERT_TRUE(JobDone(WriteJobTimer(form_)));
  // The job's end flushed the record: it is complete before recording stops.
  const std::string flushed = FileText(path);
  RecordTraffic1(form_)->trigger();
  EXPECT_FALSE(Record(form_).Recording());

  std::string tx, rx;
  for (const Row& row : Rows(flushed)) {
    EXPECT_EQ(row.port, "COM1");
    (row.direction == "TX" ? tx : rx) += FromHex(row.hex);
  }
  ASSERT_TRUE(module_.WaitForCommands(120));  // the last "ACK" may still be on the line
  EXPECT_EQ(tx, module_.Received());
  EXPECT_EQ(rx, module_.Sent());
  std::string exchanges, log;
  for (const std::string& write :
       WritesFrom(memory_map::kFirstTransmitBlock, memory_map::kChannelTableBytes)) {
    exchanges += write + "ACK";
    log += "SENT:\t\t" + write + "\r\nRECEIVED:\t" + write + "\r\nSENT:\t\tACK\r\n";
  }
  EXPECT_EQ(tx, exchanges);
  EXPECT_TRUE(WaitFor([&] { return ui_.Memo2->Text() == log; }));  // the log as without a record
}

TEST_F(TrafficToolsTest, RecordFileThatCannotBeWrittenSaysSoOnceAndNothingElseChanges) {
  const std::string log = ui_.Memo2->Text();
  // Cancelled, a missing folder, a full device: nothing records.
  ChooseFile("");
  RecordTraffic1(form_)->trigger();
  EXPECT_FALSE(RecordTraffic1(form_)->isChecked());
  EXPECT_EQ(Boxes(), 0u);
  // (The dialog itself refuses a missing folder; these paths come as --record would give them.)
  for (const std::string& path : {Temp("missing/t.csv"), std::string("/dev/full")}) {
    EXPECT_FALSE(StartRecording(form_, path));
    EXPECT_FALSE(RecordTraffic1(form_)->isChecked());
    EXPECT_NE(LastBox().find("cannot be recorded"), std::string::npos) << LastBox();
  }
  EXPECT_EQ(Boxes(), 2u);

  // Removed while recording: the next flush stops the record with one box.
  const std::string path = Temp("gone.csv");
  ChooseFile(path);
  RecordTraffic1(form_)->trigger();
  ASSERT_TRUE(RecordTraffic1(form_)->isChecked());
  ::unlink(path.c_str());
  ui_.Button27->click();  // traffic goes on
  ASSERT_TRUE(WaitFor([&] { return !RecordTraffic1(form_)->isChecked(); }));
  EXPECT_TRUE(WaitFor([&] { return module_.Received() == "QX_CMD#C7ACK"; }));
  EXPECT_EQ(Boxes(), 3u);
  EXPECT_NE(LastBox().find("removed or replaced"), std::string::npos) << LastBox();
  EXPECT_EQ(ui_.Memo2->Text().rfind(log + "SENT:\t\tQX_CMD#C7\r\n", 0), 0u);
}

TEST(TrafficRecordAtStart, RecordNamedAtStartHoldsThePortsOpening) {
  StoredModule setup;
  TempDir dir;
  const std::string path = dir.Path() + "/start.csv";
  {
    TForm1 form(nullptr, path);
    EXPECT_TRUE(RecordTraffic1(form)->isChecked());
  }
  const auto lines = Lines(FileText(path));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "time,port,direction,hex,text");
  EXPECT_NE(lines[1].find(",COM1,EVENT,,opened /dev/"), std::string::npos) << lines[1];
  EXPECT_NE(lines.back().find(",COM1,EVENT,,closed"), std::string::npos) << lines.back();
}

TEST_F(TrafficToolsTest, SaveLogAsWritesTheLogsExactBytes) {
  const std::string bytes = "SENT:\t\tQX_CMD#C7\r\nRECEIVED:\t'0x06' (FAST ACK)\r\nlone\rx\x01y\n";
  ui_.Memo2->SetText(bytes);
  const std::string path = Temp("log.txt");
  ChooseFile(path);
  LogActions(form_).SaveLogAs1->trigger();
  EXPECT_EQ(FileText(path), bytes);

  ChooseFile(Temp("missing/log.txt"));
  LogActions(form_).SaveLogAs1->trigger();
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_NE(LastBox().find("was not saved"), std::string::npos);
  EXPECT_EQ(ui_.Memo2->Text(), bytes);
}

// Time stamps show beside the activity log's entries and are kept for the
// next start; the log's text, its copy and its save stay the bytes logged.
TEST_F(TrafficToolsTest, TimeStampsAreKeptAndLeaveTheLogsTextAlone) {
  LogMenu& menu = LogActions(form_);
  EXPECT_FALSE(menu.TimeStamps1->isChecked());  // off by default
  EXPECT_TRUE(Status(form_).View1->actions().contains(menu.TimeStamps1));
  const std::string bytes = "SENT:\t\tQX_CMD#C7\r\nRECEIVED:\tACK\r\n";
  ui_.Memo2->SetText(bytes);
  menu.TimeStamps1->trigger();
  EXPECT_TRUE(ui_.Memo2->TimeStampsShown());
  EXPECT_FALSE(ui_.Memo2->TimeStampAt(0).isEmpty());
  {
    QMainWindow next;  // a window that starts now reads the choice
    LogView log(&next);
    LogMenu again(log, next);
    EXPECT_TRUE(again.TimeStamps1->isChecked());
    EXPECT_TRUE(log.TimeStampsShown());
  }
  ui_.Memo2->SelectAll();
  EXPECT_EQ(ui_.Memo2->SelectedText(), "SENT:\t\tQX_CMD#C7\nRECEIVED:\tACK\n");
  const std::string path = Temp("stamped.txt");
  ChooseFile(path);
  menu.SaveLogAs1->trigger();
  EXPECT_EQ(FileText(path), bytes);
  menu.TimeStamps1->trigger();
  EXPECT_FALSE(ui_.Memo2->TimeStampsShown());
  EXPECT_EQ(PortSettingsStore(StatusDisplay::kStoreKey).ReadString("TimeStamps"), "0");
}

// The file items' saves that fail (here: the file size limit, as a full
// disk) leave the file that was there, and their message says so.
TEST_F(TrafficToolsTest, FailedSavesKeepTheExistingFileAndSaySo) {
  FastTicks();
  ui_.Memo2->SetText(std::string(4800, 'L'));
  const struct {
    const char* name;
    std::function<void()> save;
    std::string said;  // before the path
    std::string after;
  } cases[] = {
      {"log.txt", [&] { LogActions(form_).SaveLogAs1->trigger(); },
       "The log was not saved: ", ".\nThe log is unchanged."},
      {"stats.csv", [&] { LinkStatsView(form_).SaveButton->click(); },
       "The statistics were not saved: ", "."},
      {"profile.json",
       [&] {
         SaveModuleProfile1(form_)->trigger();
         ASSERT_TRUE(WaitFor([&] { return !ProgrammerRunning(form_); }, 60000));
       },
       "The profile cannot be saved: ", "."},
  };
  const std::string old(4773, 'o');
  for (const auto& c : cases) {
    const std::string path = Temp(c.name);
    std::ofstream(path, std::ios::binary) << old;
    ChooseFile(path);
    {
      FileSizeLimit limit(8);
      c.save();
    }
    ASSERT_GT(Boxes(), 0u) << c.name;
    EXPECT_EQ(LastBox(),
              c.said + path + ": File too large; the existing file is unchanged" + c.after);
    EXPECT_EQ(FileText(path), old) << c.name;
  }
}

// A FIFO (or other special file) named for the record is refused at once:
// the window starts, with --record too, and the FIFO stays a FIFO.
TEST_F(TrafficToolsTest, RecordOntoAFifoIsRefusedWithoutWaiting) {
  const std::string fifo = Temp("fifo.csv");  // the dialog adds ".csv" to a name without it
  ASSERT_TRUE(MakeFifo(fifo));
  const std::string said = "The traffic cannot be recorded: " + fifo +
                           ": a FIFO (named pipe); only a regular file or a character device "
                           "such as /dev/null records.";
  ChooseFile(fifo);
  RecordTraffic1(form_)->trigger();
  EXPECT_FALSE(RecordTraffic1(form_)->isChecked());
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBox(), said);
  EXPECT_EQ(IdentityOf(fifo).type, S_IFIFO);
}

TEST(TrafficRecordAtStart, FifoNamedAtStartIsRefusedAndTheWindowStarts) {
  StoredModule setup;
  TempDir dir;
  const std::string fifo = dir.Path() + "/start.csv";
  ASSERT_TRUE(MakeFifo(fifo));
  {
    TForm1 form(nullptr, fifo);  // as daxo-eval --record FIFO
    EXPECT_FALSE(RecordTraffic1(form)->isChecked());
  }
  const auto shown = setup.env.boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The traffic cannot be recorded: " + fifo +
                               ": a FIFO (named pipe); only a regular file or a character "
                               "device such as /dev/null records.");
  EXPECT_EQ(IdentityOf(fifo).type, S_IFIFO);
}

TEST_F(TrafficToolsTest, FindGoesRoundAndSaysWhenTheTextIsNowhere) {
  LogMenu& menu = LogActions(form_);
  ui_.Memo2->SetText("alpha ACK\r\nbeta ACK\r\ngamma\r\n");
  ui_.Memo2->Select(0, 0);
  menu.FindInLog1->trigger();
  ASSERT_TRUE(menu.Find->isVisible());
  menu.Find->FindText->setText("ACK");
  auto selectionStart = [&] { return ui_.Memo2->SelectionStart(); };
  ASSERT_TRUE(menu.Find->FindNext());
  EXPECT_EQ(selectionStart(), 6u);
  ASSERT_TRUE(menu.Find->FindNext());
  EXPECT_EQ(selectionStart(), 16u);    // positions count the log's bytes
  ASSERT_TRUE(menu.Find->FindNext());  // round from the end
  EXPECT_EQ(selectionStart(), 6u);
  EXPECT_FALSE(menu.Find->FindResult->text().isEmpty());
  ASSERT_TRUE(menu.Find->FindNext(true));  // previous: round from the start
  EXPECT_EQ(selectionStart(), 16u);
  menu.Find->FindText->setText("BETA ack");
  ASSERT_TRUE(menu.Find->FindNext());
  EXPECT_EQ(selectionStart(), 11u);  // case ignored
  menu.Find->FindText->setText("delta");
  EXPECT_FALSE(menu.Find->FindNext());
  EXPECT_EQ(selectionStart(), 11u);  // the selection stays
  EXPECT_EQ(menu.Find->FindResult->text(), "\"delta\" is not in the log");
}

// Ctrl+F opens Find beside the log. The first search, from the end where
// new text leaves the caret, finds the first place and does not say it
// went round; going past the last place does. The window never covers the
// line it found. All by keys.
TEST_F(TrafficToolsTest, FindSitsBesideTheLogAndSaysWentRoundOnlyWhenItDid) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  std::string lines;
  for (int i = 0; i < 80; ++i) {
    lines += i == 12 || i == 70 ? "RECEIVED:\tneedle " + std::to_string(i) + "\r\n"
                                : "SENT:\t\tQX_CMD#C" + std::to_string(i % 10) + "\r\n";
  }
  LogView* log = ui_.Memo2;
  log->SetText(lines);
  log->MoveCaretToEnd();  // as new text leaves it
  log->setFocus();
  QTest::keyClick(log, Qt::Key_F, Qt::ControlModifier);
  LogFind* find = LogActions(form_).Find;
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == find; }));
  ASSERT_EQ(QApplication::focusWidget(), find->FindText);
  QTest::keyClicks(find->FindText, "needle");
  ASSERT_EQ(find->FindText->text(), "needle");
  const size_t first = lines.find("needle"), second = lines.find("needle", first + 1);
  const QRect logArea(log->mapToGlobal(QPoint(0, 0)), log->size());
  struct Step {
    size_t at;
    bool wentRound;
  } const steps[] = {{first, false}, {second, false}, {first, true}, {second, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // "Find Next"
    EXPECT_EQ(log->SelectionStart(), step.at);
    EXPECT_EQ(find->FindResult->text().startsWith("Went round"), step.wentRound)
        << find->FindResult->text().toStdString();
    // The found text, on the screen: in view, and not under the window.
    QRect found = log->PositionRect(step.at).united(log->PositionRect(step.at + 6));
    ASSERT_FALSE(found.isEmpty());
    found.moveTopLeft(log->viewport()->mapToGlobal(found.topLeft()));
    EXPECT_FALSE(find->frameGeometry().intersects(found));
    // The screen has room beside the log: the window keeps clear of all of it.
    EXPECT_FALSE(find->frameGeometry().intersects(logArea));
  }
}

// View, "Show Received Bytes As Hex" shows the log's received bytes (a
// command's echo among them) and the RX window's as hex with their text
// beside; "Hex escapes" sends "\xNN" as its byte. The bytes on the wire, the
// log's saved text and the traffic record are those of the plain view.
TEST_F(TrafficToolsTest, HexViewChangesWhatShowsAndNothingElse) {
  QAction* hex = ReceivedAsHex1(form_);
  ASSERT_FALSE(hex->isChecked());  // off by default
  ASSERT_TRUE(Status(form_).View1->actions().contains(hex));
  const std::string record = Temp("hex.csv");
  ASSERT_TRUE(StartRecording(form_, record));
  hex->trigger();
  EXPECT_EQ(PortSettingsStore(StatusDisplay::kStoreKey).ReadString("ReceivedAsHex"), "1");

  module_.Inject(std::string("OK\r\n\x01\x7f", 6));
  ASSERT_TRUE(
      WaitFor([&] { return !ui_.Memo2->Text().empty() && !Port1FlushTimer(form_)->isActive(); }));
  form_.SendCommand("QX_CMD#C3");
  const std::string log =
      "RECEIVED:\tOK\r\n\x01\x7f\r\nSENT:\t\tQX_CMD#C3\r\nRECEIVED:\tQX_CMD#C3\r\nSENT:\t\tACK\r\n";
  ASSERT_TRUE(WaitFor([&] { return ui_.Memo2->Text() == log; })) << ui_.Memo2->Text();
  const size_t sent = log.find("SENT:"), echo = log.find("RECEIVED:", sent);
  EXPECT_EQ(ui_.Memo2->DrawnLine(0), "RECEIVED:\t4F 4B 0D 0A 01 7F  OK....");
  EXPECT_EQ(ui_.Memo2->DrawnLine(sent), "SENT:\t\tQX_CMD#C3");
  EXPECT_EQ(ui_.Memo2->DrawnLine(echo), "RECEIVED:\t51 58 5F 43 4D 44 23 43 33  QX_CMD#C3");
  const std::string saved = Temp("hex.log");
  ChooseFile(saved);
  LogActions(form_).SaveLogAs1->trigger();
  EXPECT_EQ(FileText(saved), log);

  // The RX window: each piece received on a line of its own.
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet2);
  module_.Inject("Hi\r\n");
  ASSERT_TRUE(WaitFor([&] { return ui_.RichEdit1->Text() == "Hi\r\n"; }));
  module_.Inject("Yo");
  ASSERT_TRUE(WaitFor([&] { return ui_.RichEdit1->Text() == "Hi\r\nYo"; }));
  EXPECT_EQ(ui_.RichEdit1->DrawnLine(0), "48 69 0D 0A  Hi..");
  EXPECT_EQ(ui_.RichEdit1->DrawnLine(4), "59 6F  Yo");

  // "Hex escapes", ticked by key: the typed escapes go out as their bytes;
  // one that is no escape sends nothing and says how to write one.
  QCheckBox* escapes = HexEscapesBox(form_);
  ASSERT_TRUE(escapes->isVisibleTo(&form_));
  escapes->setFocus();
  QTest::keyClick(escapes, Qt::Key_Space);
  ASSERT_TRUE(escapes->isChecked());
  ui_.Edit20->setText("A\\x00b\\x0d\\\\\\q");
  const std::string before = module_.Received();
  ui_.BitBtn6->click();
  const std::string wire = before + std::string("A\0b\r\\\\q", 7);
  ASSERT_TRUE(WaitFor([&] { return module_.Received() == wire; })) << module_.Received();
  ui_.Edit20->setText("\\x4");
  ui_.BitBtn6->click();
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_NE(LastBox().find("is not a hex escape"), std::string::npos) << LastBox();

  // Off again: the text as text; and the record holds the wire's bytes.
  hex->trigger();
  EXPECT_EQ(ui_.RichEdit1->DrawnLine(0), "Hi");
  EXPECT_EQ(ui_.Memo2->DrawnLine(0), "RECEIVED:\tOK");
  Record(form_).Flush();
  std::string tx, rx;
  for (const Row& row : Rows(FileText(record))) {
    if (row.direction == "TX") tx += FromHex(row.hex);
    if (row.direction == "RX") rx += FromHex(row.hex);
  }
  EXPECT_EQ(tx, module_.Received());
  EXPECT_EQ(rx, module_.Sent());
}

TEST_F(TrafficToolsTest, LogMenuKeepsCopyAndSelectAllAndFollowsNewTextByDefault) {
  LogMenu& menu = LogActions(form_);
  std::unique_ptr<QMenu> shown(menu.CreateMenu());
  QStringList captions;
  for (QAction* action : shown->actions()) captions << action->text().remove('&');
  EXPECT_TRUE(captions.join('|').contains("Copy")) << captions.join('|').toStdString();
  EXPECT_TRUE(captions.join('|').contains("Select All"));
  EXPECT_TRUE(captions.contains("Save Log As..."));
  EXPECT_TRUE(captions.contains("Find..."));
  EXPECT_TRUE(captions.contains("Clear"));
  for (QAction* own : {menu.SaveLogAs1, menu.FindInLog1, menu.FollowNewText1, menu.ClearLog1})
    EXPECT_TRUE(own->text().contains('&')) << own->text().toStdString();  // a mnemonic
  ASSERT_TRUE(menu.FollowNewText1->isChecked());
  ui_.Memo2->SetText("SENT:\t\tQX_CMD#C7\r\n");
  menu.ClearLog1->trigger();  // as the double click
  EXPECT_EQ(ui_.Memo2->Text(), "");

  form_.show();
  std::string many;
  for (int i = 0; i < 200; ++i) many += "SENT:\t\tline " + std::to_string(i) + "\r\n";
  ui_.Memo2->SetText(many);
  EXPECT_EQ(ui_.Memo2->Caret(), many.size());
  QScrollBar* bar = ui_.Memo2->verticalScrollBar();
  ASSERT_TRUE(WaitFor([&] { return bar->value() > 150; }));  // the end in view

  // Off: the selection and the view stay where the user left them.
  menu.FollowNewText1->trigger();
  ui_.Memo2->Select(7, 13);
  bar->setValue(3);
  const std::string line = "RECEIVED:\tmore";
  for (int i = 0; i < 50; ++i) TForm1::LogLine(line.data(), static_cast<int>(line.size()));
  ASSERT_TRUE(WaitFor([&] { return ui_.Memo2->LineCount() >= 250; }));
  EXPECT_EQ(ui_.Memo2->SelectionStart(), 7u);
  EXPECT_EQ(ui_.Memo2->SelectionEnd(), 13u);
  EXPECT_EQ(ui_.Memo2->SelectedText(), "line 0");
  EXPECT_EQ(bar->value(), 3);
}

ModuleOptions FarStation() {
  ModuleOptions options;
  options.loopback = true;
  options.lossPercent = 20;
  options.delayMs = 50;
  return options;
}

class LinkStatsTestPage : public TrafficToolsTest {
 protected:
  LinkStatsTestPage() : TrafficToolsTest(FarStation()) {}
};

TEST_F(LinkStatsTestPage, CountsTheTextsAFarStationReturnsAndLoses) {
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet2);
  const int texts = 200;
  for (int i = 1; i <= texts; ++i) {
    ui_.BitBtn6->click();  // "Send Text"
    ASSERT_TRUE(module_.WaitForRadio(i));
    const int returned = module_.Radio().returned;
    ASSERT_TRUE(WaitFor([&] { return LinkTest(form_).ReturnedCount() == returned; }));
  }
  const LinkStats& stats = LinkTest(form_);
  const VirtualModule::RadioCounts far = module_.Radio();
  EXPECT_EQ(stats.SentCount(), texts);
  EXPECT_EQ(stats.ReturnedCount(), far.returned);
  // A lost last text waits for its return window; every other loss is counted.
  EXPECT_EQ(stats.LostCount() + stats.WaitingCount(), far.lost);
  EXPECT_NEAR(stats.LostPercent(), 20.0, 6.0);
  EXPECT_GE(stats.MedianRoundTripMs(), 50.0);
  EXPECT_GE(stats.WorstRoundTripMs(), stats.MedianRoundTripMs());

  LinkTestStatistics1(form_)->trigger();
  LinkStatsWindow& window = LinkStatsView(form_);
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.SentValue->text(), QString::number(texts));
  EXPECT_EQ(window.ReturnedValue->text(), QString::number(far.returned));
  const ChartSeries& roundTrips = window.Chart().series[LinkStatsWindow::kRoundTripSeries];
  EXPECT_EQ(roundTrips.points.size(), far.returned);
  // The chart's ticks fall on round values: a step of 1, 2 or 5 times a
  // power of ten, from a multiple of it.
  for (int index : {roundTrips.xAxis, roundTrips.yAxis}) {
    const ChartAxis* axis = &window.Chart().axes[static_cast<size_t>(index)];
    const double step = axis->tickInterval;
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double factor = step / power;
    EXPECT_TRUE(std::abs(factor - 1) < 1e-9 || std::abs(factor - 2) < 1e-9 ||
                std::abs(factor - 5) < 1e-9)
        << axis->title.toStdString() << " " << step;
    for (double end : {axis->min, axis->max})
      EXPECT_NEAR(std::remainder(end, step), 0, 1e-9) << axis->title.toStdString() << end;
  }
  // The chart library draws what the window keeps: the points and the ticks.
  auto* view = window.findChild<QChartView*>(QStringLiteral("LinkStatsChart"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->chart()->series().size(), 2);
  EXPECT_EQ(static_cast<QXYSeries*>(view->chart()->series()[0])->points(), roundTrips.points);
  const auto* drawnMs = static_cast<QValueAxis*>(view->chart()->axes(Qt::Vertical)[0]);
  const ChartAxis& ms = window.Chart().axes[LinkStatsWindow::kMillisecondsAxis];
  EXPECT_EQ(drawnMs->tickInterval(), ms.tickInterval);
  EXPECT_EQ(drawnMs->max(), ms.max);

  const std::string path = Temp("stats.csv");
  ChooseFile(path);
  window.SaveButton->click();
  const auto lines = Lines(FileText(path));
  ASSERT_EQ(lines.size(), static_cast<size_t>(texts + 1));
  EXPECT_EQ(lines[0], "number,sent_ms,result,round_trip_ms");
  EXPECT_EQ(lines[1].rfind("1,0,", 0), 0u);

  window.ResetButton->click();
  EXPECT_EQ(LinkTest(form_).SentCount(), 0);
  EXPECT_EQ(window.SentValue->text(), "0");
  EXPECT_TRUE(window.Chart().series[LinkStatsWindow::kRoundTripSeries].points.empty());
  EXPECT_EQ(static_cast<QXYSeries*>(view->chart()->series()[0])->count(), 0);
}

}  // namespace
